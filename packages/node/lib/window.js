'use strict';

// Keeps a window (an Electron BrowserWindow, or anything with setBounds, showInactive and
// hide) where the session's placements say: moved first, then shown without taking the focus
// away from Settings; hidden on 'hidden' and at the end. A destroyed window is left alone.
// Gives a function that stops following.
function followWithWindow(session, window) {
  let shown = false;
  const usable = () => typeof window.isDestroyed !== 'function' || !window.isDestroyed();
  const hide = () => {
    if (shown && usable()) {
      window.hide();
    }
    shown = false;
  };
  const place = ({ x, y, width, height }) => {
    if (!usable()) {
      return;
    }
    window.setBounds({ x, y, width, height });
    if (!shown) {
      window.showInactive();
      shown = true;
    }
  };
  session.on('placement', place);
  session.on('hidden', hide);
  session.on('end', hide);
  return () => {
    session.off('placement', place);
    session.off('hidden', hide);
    session.off('end', hide);
  };
}

module.exports = { followWithWindow };
