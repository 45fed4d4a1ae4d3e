// The navigator's hands in a page. Runs in a script world of its own, so the page's scripts can
// neither see it nor change the DOM functions it relies on. Every element is addressed by
// (frame, collection, index): frame -1 is the top document, the collection is LINKS (document.links)
// or a tag name (INPUT, TEXTAREA, SELECT). Answers are JSON texts.
(() => {
  'use strict';

  const FIELD_TAGS = ['INPUT', 'TEXTAREA', 'SELECT'];
  // Non-unicode, case-insensitive: matches ASCII letters of either case and nothing else.
  const AREA_OR_SHAPE = /AREA|SHAPE/i;

  // Texts leave the page as well-formed Unicode: a lone surrogate would not survive the trip.
  const text = (v) => {
    const s = v == null ? '' : String(v);
    return typeof s.toWellFormed === 'function' ? s.toWellFormed() : s;
  };

  function documentOf(frame) {
    if (frame < 0) return document;
    const w = window.frames[frame];
    if (!w) throw new Error('no frame ' + frame);
    const d = w.document;
    if (!d) throw new Error('frame ' + frame + ' has no document');
    return d;
  }

  function collectionOf(doc, kind) {
    return kind === 'LINKS' ? doc.links : doc.getElementsByTagName(kind);
  }

  function element(ref) {
    const e = collectionOf(documentOf(ref.frame), ref.kind)[ref.index];
    if (!e) throw new Error('no element ' + ref.kind + ' ' + ref.index);
    return e;
  }

  function box(e) {
    const r = e.getBoundingClientRect();
    return [r.left, r.top, r.right, r.bottom];
  }

  // Whether the link's markup (outerHTML) names AREA or SHAPE, without serializing it. The markup
  // is the tag, each attribute's name and value and the content, separated by characters that are
  // not letters, and escaping turns no text into letters it did not have, so the pieces can be
  // tested one by one. Content made of text nodes alone is tested as text.
  function markupNamesAreaOrShape(a) {
    if (AREA_OR_SHAPE.test(a.tagName)) return true;
    for (const attr of a.attributes) {
      if (AREA_OR_SHAPE.test(attr.name) || AREA_OR_SHAPE.test(attr.value)) return true;
    }
    let textOnly = true;
    for (const n of a.childNodes) {
      if (n.nodeType !== Node.TEXT_NODE) { textOnly = false; break; }
    }
    return AREA_OR_SHAPE.test(textOnly ? a.textContent : a.innerHTML);
  }

  function collect(doc) {
    const links = [];
    const all = doc.links;
    // An element without a layout box (display:none, or inside something hidden) is nowhere on screen:
    // it is no candidate, or it would sit at (0,0) with no size and hold the highlight.
    const laidOut = (e) => e.getClientRects().length > 0;
    for (let i = 0; i < all.length; i++) {
      const a = all[i];
      if (!laidOut(a)) continue;
      links.push([i, ...box(a), a.href.includes('#'), markupNamesAreaOrShape(a)]);
    }
    const fields = [];
    for (const tag of FIELD_TAGS) {
      const list = doc.getElementsByTagName(tag);
      for (let i = 0; i < list.length; i++) {
        const f = list[i];
        if (!laidOut(f)) continue;
        fields.push([tag, i, ...box(f), text(f.getAttribute('type')), tag === 'SELECT' ? '' : text(f.value)]);
      }
    }
    return { ok: true, links, fields };
  }

  function snapshot() {
    const framesCount = window.frames.length;
    const metas = [];
    for (const m of document.getElementsByTagName('META')) metas.push([text(m.name), text(m.content)]);
    const frames = [];
    if (framesCount >= 2) {
      for (let f = 0; f < framesCount; f++) {
        try {
          frames.push(collect(documentOf(f)));
        } catch (e) {
          frames.push({ ok: false, error: text(e && e.message ? e.message : e) });
        }
      }
    }
    return { framesCount, metas, frames, top: collect(document) };
  }

  function scrollOffsets() {
    if (!document.body) return [0, 0];
    return [Math.round(window.scrollX), Math.round(window.scrollY)];
  }

  // The highlighted link carries a mark of ours, which the navigator's style sheet draws: the focus
  // alone is not enough, since a window without the keyboard (no window manager on a TV, another
  // window active while the remote drives this one) shows no focus ring at all.
  const MARK = 'data-vlm-highlight';
  // The ring is also drawn on the element itself: a page that a navigator page opened with
  // window.open is given no user style sheet by the engine, so the mark alone would show nothing
  // there. What the element's own style held is given back when the highlight leaves it.
  const RING = [['outline', '4px solid #ffb000'], ['outline-offset', '2px'],
                ['box-shadow', '0 0 0 8px rgba(255, 176, 0, 0.35)']];
  const ownStyle = new WeakMap();
  function mark(e, on) {
    if (on) {
      if (!ownStyle.has(e)) {
        ownStyle.set(e, RING.map(([name]) => [name, e.style.getPropertyValue(name), e.style.getPropertyPriority(name)]));
      }
      e.setAttribute(MARK, '');
      for (const [name, value] of RING) e.style.setProperty(name, value, 'important');
    } else {
      e.removeAttribute(MARK);
      const own = ownStyle.get(e);
      if (!own) return;
      ownStyle.delete(e);
      for (const [name, value, priority] of own) {
        if (value) e.style.setProperty(name, value, priority);
        else e.style.removeProperty(name);
      }
      if (e.getAttribute('style') === '') e.removeAttribute('style');
    }
  }

  function hover(a) {
    mark(a, true);
    a.focus();
    a.dispatchEvent(new MouseEvent('mouseenter', { view: window }));
    a.dispatchEvent(new MouseEvent('mouseover', { bubbles: true, cancelable: true, view: window }));
    a.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, cancelable: true, view: window }));
  }

  // Events the navigator follows: script errors of the page and clicks on the anchors it binds.
  const post = (message) => {
    try { window.webkit.messageHandlers.vlmEvents.postMessage(JSON.stringify(message)); } catch (e) { /* no listener */ }
  };
  window.addEventListener('error', (e) => post({
    type: 'error', message: text(e.message), url: text(e.filename), line: e.lineno | 0, column: e.colno | 0,
  }));

  const operations = {
    snapshot,
    scrollOffsets,
    // 'instant' also for pages that ask for smooth scrolling: the new position is read right after.
    scrollBy: (a) => { window.scrollBy({ left: a.dx, top: a.dy, behavior: 'instant' }); return null; },
    highlightLink: (a) => {
      try {
        if (a.previous) {
          const previous = element(a.previous);
          mark(previous, false);
          previous.blur();
        }
      } catch (e) { /* gone with the page */ }
      try { hover(element(a.link)); } catch (e) { /* a link that cannot be focused keeps the page as it is */ }
      return null;
    },
    replaceFieldStyle: (a) => {
      const f = element(a.ref);
      const old = f.style.cssText;
      f.focus();
      f.style.cssText = a.style;
      return text(old);
    },
    setCssText: (a) => { element(a.ref).style.cssText = a.style; return null; },
    blur: (a) => {
      const e = element(a.ref);
      mark(e, false);
      e.blur();
      return null;
    },
    click: (a) => { element(a.ref).click(); return null; },
    value: (a) => text(element(a.ref).value),
    // The page hears of the new value as of one typed in: its input and change handlers run.
    setValue: (a) => {
      const f = element(a.ref);
      f.value = a.text;
      f.dispatchEvent(new Event('input', { bubbles: true }));
      f.dispatchEvent(new Event('change', { bubbles: true }));
      return text(f.value);
    },
    setBodyScroll: (a) => {
      if (document.body) document.body.style.overflow = a.on ? '' : 'hidden';
      return null;
    },
    // The A element named (by name or id) in the top document, watched for clicks; false when none.
    bindAnchor: (a) => {
      const anchor = document.getElementsByTagName('A').namedItem(a.name);
      if (!anchor) return false;
      anchor.addEventListener('click', () => post({ type: 'anchor', name: a.name }));
      return true;
    },
  };

  Object.defineProperty(window, '__vlmAgent', {
    value: Object.freeze({
      run(name, argsJson) {
        const op = operations[name];
        if (!op) throw new Error('unknown operation ' + name);
        return JSON.stringify(op(JSON.parse(argsJson)));
      },
    }),
  });
})();
