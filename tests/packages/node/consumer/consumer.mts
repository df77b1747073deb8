// The same package imported as an ECMAScript module.
import { start, type SessionEnd } from 'settings-follower';

export const ended: Promise<SessionEnd> =
    start({ permission: 'screen', appBundle: '/Applications/Demo.app' }).close();
