// window.external for a trusted top document. The page-bridge module runs this in the page's world
// when the document's window is created, before any page script, and keeps what it returns to
// itself: send (the channel to the navigator, bound to this document) never becomes reachable from
// the page. The native object `external` asks the returned function for each member it is read for.
// The document's own reads of library files (XMLHttpRequest, fetch) carry its media key, which frames
// of other origins inside it cannot learn.
((send, external, members, mediaKey) => {
  'use strict';
  const { stringify, parse } = JSON;
  const apply = Reflect.apply;
  const getElementsByTagName = Document.prototype.getElementsByTagName;
  const getAttribute = Element.prototype.getAttribute;
  const doc = document;
  const report = typeof window.reportError === 'function' ? window.reportError.bind(window)
                                                          : (e) => setTimeout(() => { throw e; });

  // Page functions given in the reply run before the call returns, in order; one that fails is
  // reported and the others still run.
  function call(name, args) {
    const answer = send(name, stringify(args));
    const reply = typeof answer === 'string' ? parse(answer) : { error: 'the navigator did not answer' };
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
      try { apply(f, window, cb.args || []); } catch (e) { report(e); }
    }
    if (reply.error) throw new Error(reply.error);
    return reply.ret;
  }

  const isProperty = Object.create(null);
  for (const [name, property] of members) isProperty[name] = property;
  const functions = Object.create(null);

  // Only a page that declares the navigator interface sees window.external.
  const declared = () => {
    const metas = apply(getElementsByTagName, doc, ['META']);
    for (let i = 0; i < metas.length; ++i) {
      const m = metas[i];
      if (apply(getAttribute, m, ['name']) === 'VLMINTERFACE' && apply(getAttribute, m, ['content']) === 'IVELMOTV')
        return true;
    }
    return false;
  };
  Object.defineProperty(window, 'external', { get: () => (declared() ? external : undefined), configurable: false });

  const keyed = (url) => {
    if (typeof url !== 'string' && !(url instanceof URL)) return url;
    const text = String(url);
    if (!/^\s*vlm-media:/i.test(text)) return url;
    const hash = text.indexOf('#');
    const base = hash < 0 ? text : text.slice(0, hash);
    return base + (base.includes('?') ? '&' : '?') + 'vlm-key=' + mediaKey + (hash < 0 ? '' : text.slice(hash));
  };
  const open = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function (method, url, ...rest) { return apply(open, this, [method, keyed(url), ...rest]); };
  const fetch = window.fetch;
  window.fetch = function (input, init) { return apply(fetch, this, [keyed(input), init]); };

  return (name) => {
    if (!(name in isProperty)) return undefined;
    if (isProperty[name]) return call(name, []);
    return functions[name] || (functions[name] = (...args) => call(name, args));
  };
})
