// window.external for the navigator's own pages: each member passes its call to the navigator
// through a prompt carrying a private mark, and gets back the value, the page functions to call
// before the call returns, or an error. Installed before any page script runs, so the page cannot
// change the functions it relies on.
(() => {
  'use strict';
  const MARK = '@VLM_BRIDGE_MARK@';
  const MEMBERS = @VLM_BRIDGE_MEMBERS@;  // [name, isProperty] pairs
  const ask = window.prompt.bind(window);
  const { stringify, parse } = JSON;
  const report = typeof window.reportError === 'function' ? window.reportError.bind(window)
                                                          : (e) => setTimeout(() => { throw e; });

  function call(name, args) {
    const answer = ask(MARK + stringify({ m: name, a: args }));
    const reply = answer == null ? { error: 'the navigator did not answer' } : parse(answer);
    for (const cb of reply.callbacks || []) {
      if (cb.script !== undefined) {
        try { (0, eval)(cb.script); } catch (e) { report(e); }
        continue;
      }
      const f = window[cb.fn];
      if (typeof f !== 'function') {
        report(new ReferenceError("Can't find variable: " + cb.fn));
        continue;
      }
      try { f.apply(window, cb.args || []); } catch (e) { report(e); }
    }
    if (reply.error) throw new Error(reply.error);
    return reply.ret;
  }

  const bridge = {};
  for (const [name, isProperty] of MEMBERS) {
    if (isProperty) Object.defineProperty(bridge, name, { get: () => call(name, []), enumerable: true });
    else Object.defineProperty(bridge, name, { value: (...args) => call(name, args), enumerable: true });
  }
  Object.freeze(bridge);

  // Only a page that declares the navigator interface has window.external.
  const declared = () => {
    for (const m of document.getElementsByTagName('META'))
      if (m.getAttribute('name') === 'VLMINTERFACE' && m.getAttribute('content') === 'IVELMOTV') return true;
    return false;
  };
  Object.defineProperty(window, 'external', { get: () => (declared() ? bridge : undefined), configurable: false });
})();
