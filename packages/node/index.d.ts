/// <reference types="node" />
import { EventEmitter } from 'node:events';

/** Where the panel goes: its top-left corner and size, in points from the top-left corner of
 * the primary screen, y downwards. */
export interface Placement {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** One line of the helper, as parseLine reads it. */
export type Line =
  | { type: 'ready' }
  | { type: 'hidden' }
  | ({ type: 'placement' } & Placement);

/** How a session ended, as far as the parent can know. */
export interface SessionEnd {
  /** The exit status; null when it died of a signal or never started. */
  code: number | null;
  /** The signal it died of, or null. */
  signal: NodeJS.Signals | null;
  /** It wrote `ready` (false: never started, or its command line was rejected). */
  ready: boolean;
  /** `close` was written before its output ended: by close(), or after a bad line. */
  closeWritten: boolean;
  /** Its last line was `{"visible":false}` (as when Settings quits or never came). */
  lastLineHidden: boolean;
  /** It had not ended within closeTimeoutMs of close() or of the end of its output, and
   * was sent SIGKILL. */
  killed: boolean;
  /** Milliseconds from start() to the end. */
  elapsedMs: number;
  /** What it wrote on standard error: only ever the usage message of a rejected command
   * line. */
  standardError: string;
  /** The first error: it could not be started, or it wrote a line that is not its own. */
  error: Error | null;
}

export interface StartOptions {
  permission: 'screen' | 'accessibility';
  /** The parent application's bundle (on Linux, any existing path ending in `.app`). */
  appBundle: string;
  /** The process whose windows count as the parent's; default: this process. */
  parentPid?: number;
  /** The helper to run; default: helperPath(). */
  helperPath?: string;
  /** How long to wait for the exit after close() or the end of the output before killing it
   * (default 2000). */
  closeTimeoutMs?: number;
}

/** Made by start() only. */
export declare class FollowerSession extends EventEmitter {
  private constructor();
  /** The helper's process id; undefined when it could not be started. */
  readonly pid: number | undefined;
  /** Writes `close`, then settles once the helper has been reaped (killed after the close
   * timeout). Never rejects. */
  close(): Promise<SessionEnd>;

  on(event: 'ready', listener: () => void): this;
  on(event: 'placement', listener: (placement: Placement) => void): this;
  on(event: 'hidden', listener: () => void): this;
  on(event: 'end', listener: (end: SessionEnd) => void): this;
  on(event: 'error', listener: (error: Error) => void): this;
  once(event: 'ready', listener: () => void): this;
  once(event: 'placement', listener: (placement: Placement) => void): this;
  once(event: 'hidden', listener: () => void): this;
  once(event: 'end', listener: (end: SessionEnd) => void): this;
  once(event: 'error', listener: (error: Error) => void): this;
}

/** Starts the helper. Throws a TypeError for options the helper would reject, and an error
 * coded ERR_SETTINGS_FOLLOWER_PLATFORM when this package carries no helper for the
 * platform. */
export declare function start(options: StartOptions): FollowerSession;

/** The helper for this platform inside this package (inside an Electron application, in
 * `app.asar.unpacked`). */
export declare function helperPath(): string;

/** The event of one of the helper's lines (without its line feed), or null. */
export declare function parseLine(line: string): Line | null;

/** What followWithWindow needs of a window: an Electron BrowserWindow has it all. */
export interface PanelWindow {
  setBounds(bounds: Placement): void;
  showInactive(): void;
  hide(): void;
  isDestroyed?(): boolean;
}

/** Keeps the window at the session's placements, hidden otherwise and at the end. Gives a
 * function that stops following. */
export declare function followWithWindow(session: FollowerSession, window: PanelWindow): () => void;
