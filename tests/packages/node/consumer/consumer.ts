// A TypeScript parent of the installed package: what it may write compiles, and each line
// marked @ts-expect-error must not.
import {
  FollowerSession, followWithWindow, helperPath, Line, parseLine, PanelWindow, Placement,
  SessionEnd, start,
} from 'settings-follower';

// @ts-expect-error: sessions come from start() only
new FollowerSession();

const session: FollowerSession = start({
  permission: 'accessibility', appBundle: '/Applications/Demo.app', parentPid: 4242,
  helperPath: helperPath(), closeTimeoutMs: 500,
});
const pid: number | undefined = session.pid;
session.on('ready', () => {});
session.on('placement', ({ x, y, width, height }: Placement) => x + y + width + height);
session.on('hidden', () => {});
session.on('error', (error: Error) => error.message);
session.once('end', (end: SessionEnd) => {
  const code: number | null = end.code;
  const signal: NodeJS.Signals | null = end.signal;
  const flags: boolean[] = [end.ready, end.closeWritten, end.lastLineHidden, end.killed];
  const text: string = end.standardError + String(end.elapsedMs) + String(end.error?.message);
  return [code, signal, flags, text, pid];
});

const panel: PanelWindow = {
  setBounds: (bounds: Placement) => bounds, showInactive() {}, hide() {},
};
const stop: () => void = followWithWindow(session, panel);
stop();
followWithWindow(session, { ...panel, isDestroyed: () => false });
const ended: Promise<SessionEnd> = session.close();

const line: Line | null = parseLine('ready');
if (line !== null && line.type === 'placement') {
  const right: number = line.x + line.width;
  void right;
}

// @ts-expect-error: a permission the helper does not know
start({ permission: 'camera', appBundle: '/Applications/Demo.app' });
// @ts-expect-error: the bundle is required
start({ permission: 'screen' });
// @ts-expect-error: an event the session does not have
session.on('moved', () => {});
// @ts-expect-error: placements carry numbers
session.on('placement', (placement: { x: string }) => placement);
// @ts-expect-error: a panel must be able to hide
followWithWindow(session, { setBounds() {}, showInactive() {} });
// @ts-expect-error: a hidden line has no position
parseLine('{"visible":false}')?.x;

export { ended };
