/*
 * Holds the style sheet and the two scripts of the web part as raw string literals, returned
 * unchanged. They depend on the markup made elsewhere: ids such as q, patients, stills and back,
 * class names such as noprint and still, and the record keys of ZDZ_PATIENTS. The list's script
 * puts the search into the address, its rows pass it on to the patient's page, and that page's
 * script passes it back, so the search survives the round trip without any storage.
 */
#include "disc/webassets.h"

namespace zedirezov::disc {

QString styleSheet()
{
    // The raw literal keeps the backslashes of the arrow characters for the CSS parser. Some rules
    // have no matching markup in the pages: up, down, snippet and mark are set by the list's
    // script, and #zoom is created by the page's script. Below 480 pixels the fifth and sixth
    // columns, department and examining doctor, are hidden by position, so moving a column in the
    // list means changing these numbers. A snippet row has one wide cell, the first child, and
    // therefore stays visible. Printing drops whatever is marked noprint.
    return QStringLiteral(R"css(body{margin:0;padding:8px;font-family:sans-serif;background:#f4f4f4;color:#111}
.banner{background:#2c5282;color:#fff;padding:8px 12px;margin:-8px -8px 8px -8px}
.hospital{font-size:1.2em;font-weight:bold}.title{font-size:.95em}
.search input{width:100%;box-sizing:border-box;font-size:1.1em;padding:6px}
.count{margin:6px 0;color:#444}
.list{overflow-x:auto}
table{border-collapse:collapse;width:100%;background:#fff;font-size:.95em}
th,td{border:1px solid #ccc;padding:4px 6px;text-align:left;white-space:nowrap}
th{background:#e2e8f0;cursor:pointer;user-select:none}
th.up:after{content:" \25B2"}th.down:after{content:" \25BC"}
td.snippet{white-space:normal;color:#333;font-size:.9em}
mark{background:#ffe066;color:inherit}
pre{white-space:pre-wrap;background:#fff;padding:8px;border:1px solid #ccc}
.stills a{display:inline-block;margin:4px}.stills img{max-width:160px;max-height:120px;border:1px solid #999}
.reportpages{overflow-x:auto}
.clip{display:inline-block;margin:4px;vertical-align:top}.clip video{display:block;max-width:100%;background:#000}
.leftout{color:#8a4b00}
#zoom{position:fixed;left:0;top:0;right:0;bottom:0;background:rgba(0,0,0,.85);display:flex;align-items:center;justify-content:center}
#zoom img{max-width:100%;max-height:100%}
@media (max-width:480px){body{padding:4px}.banner{margin:-4px -4px 6px -4px}
th:nth-child(5),td:nth-child(5),th:nth-child(6),td:nth-child(6){display:none}th,td{padding:3px 4px;font-size:.85em}}
@media print{.banner,.noprint,.stills,.clips{display:none}body{padding:0;background:#fff}}
)css");
}

// Each patient's searched fields are joined once, in lower case, with a control character between
// them so that a word does not match across two fields. A patient is a hit when every typed word
// occurs somewhere. Sorting by date uses the hidden key k, by age the leading number, and other
// columns the collator. With sortKey still null the hits keep the order of the data, newest first.
// The snippet shows up to 16 characters before the first word's hit and 40 after it: a word of 3
// at position 50 in a text of 200 shows 34 to 93.
QString listScript()
{
    // ZDZ_PATIENTS must be loaded before this runs; without it the list counts as empty. keys
    // follows the table's header cells by position. At most 200 hits are laid out at first: with
    // 450, the button offers 200 more of the 250 left. Typing or choosing a column starts again at
    // 200. Typing rewrites the address with replaceState, which fires no hashchange, so the rows
    // are built once per input; going to another address does fire it and reloads the box. Cell
    // texts are set through textContent, so they are not parsed as markup.
    return QStringLiteral(R"js((function () {
  'use strict';
  var data = window.ZDZ_PATIENTS || [];
  var box = document.getElementById('q');
  var count = document.getElementById('count');
  var table = document.getElementById('patients');
  var body = table.tBodies[0];
  var heads = table.tHead.rows[0].cells;
  var keys = ['c', 'n', 's', 'a', 'd', 'o', 't'];
  var sortKey = null, sortUp = true;
  // Names sort by their reading (pinyin), numbers by their value.
  var collator = new Intl.Collator('zh-Hans-CN', { numeric: true });
  // Searched: the name, the ultrasound number, the examining doctor, then the texts of p.x.
  function fieldsOf(p) { return [p.n, p.c, p.o].concat(p.x); }
  var hay = data.map(function (p) {
    return fieldsOf(p).join('\u0001').toLowerCase();
  });

  function words(q) {
    return q.toLowerCase().split(/\s+/).filter(function (w) { return w.length > 0; });
  }
  function el(name, text) {
    var e = document.createElement(name);
    if (text !== undefined) e.textContent = text;
    return e;
  }
  // The words marked in the text around the first hit of the first word.
  function snippet(p, ws) {
    var fields = fieldsOf(p);
    for (var f = 0; f < fields.length; f++) {
      var text = fields[f] || '', lower = text.toLowerCase(), at = lower.indexOf(ws[0]);
      if (at < 0) continue;
      var from = Math.max(0, at - 16), to = Math.min(text.length, at + ws[0].length + 40);
      var part = text.substring(from, to), low = part.toLowerCase(), span = el('span'), i = 0;
      if (from > 0) span.appendChild(document.createTextNode('…'));
      while (i < part.length) {
        var best = -1, len = 0;
        ws.forEach(function (w) {
          var j = low.indexOf(w, i);
          if (j >= 0 && (best < 0 || j < best)) { best = j; len = w.length; }
        });
        if (best < 0) { span.appendChild(document.createTextNode(part.substring(i))); break; }
        if (best > i) span.appendChild(document.createTextNode(part.substring(i, best)));
        span.appendChild(el('mark', part.substr(best, len)));
        i = best + len;
      }
      if (to < text.length) span.appendChild(document.createTextNode('…'));
      return span;
    }
    return el('span');
  }
  function hits(ws) {
    var found = [];
    for (var i = 0; i < data.length; i++) {
      var ok = true;
      for (var w = 0; w < ws.length && ok; w++) ok = hay[i].indexOf(ws[w]) >= 0;
      if (ok) found.push(i);
    }
    if (sortKey) {
      var k = sortKey === 't' ? 'k' : sortKey;
      found.sort(function (a, b) {
        var x = data[a][k] || '', y = data[b][k] || '';
        var c = (k === 'a') ? (parseFloat(x) || 0) - (parseFloat(y) || 0) : collator.compare(x, y);
        return sortUp ? c : -c;
      });
    }
    return found;
  }
  function row(i, ws) {
    var p = data[i], tr = el('tr'), href = p.p + (box.value ? '#q=' + encodeURIComponent(box.value) : '');
    keys.forEach(function (k, c) {
      var td = el('td');
      if (c <= 1) { var a = el('a', p[k]); a.href = href; td.appendChild(a); } else td.textContent = p[k];
      tr.appendChild(td);
    });
    if (ws.length) {
      var s = el('tr'), td = el('td');
      td.colSpan = keys.length; td.className = 'snippet'; td.appendChild(snippet(p, ws));
      s.appendChild(td);
      return [tr, s];
    }
    return [tr];
  }
  // The rows put in the page at a time: thousands of hits would take seconds to lay out.
  var step = 200, limit = step;
  function moreRow(left) {
    var tr = el('tr'), td = el('td'), more = el('button', '再显示 ' + Math.min(step, left) + ' 位（还有 ' + left + ' 位）');
    more.type = 'button';
    more.addEventListener('click', function () { limit += step; show(); });
    td.colSpan = keys.length;
    td.appendChild(more);
    tr.appendChild(td);
    return tr;
  }
  function show() {
    var ws = words(box.value), found = hits(ws), frag = document.createDocumentFragment();
    found.slice(0, limit).forEach(function (i) { row(i, ws).forEach(function (r) { frag.appendChild(r); }); });
    if (found.length > limit) frag.appendChild(moreRow(found.length - limit));
    body.textContent = '';
    body.appendChild(frag);
    count.textContent = ws.length ? '找到 ' + found.length + ' 位病人（共 ' + data.length + ' 位）'
                                  : '共 ' + data.length + ' 位病人';
    for (var h = 0; h < heads.length; h++)
      heads[h].className = keys[h] === sortKey ? (sortUp ? 'up' : 'down') : '';
  }
  function fromHash() {
    var m = /^#q=(.*)$/.exec(location.hash);
    box.value = m ? decodeURIComponent(m[1]) : '';
  }
  box.addEventListener('input', function () {
    var hash = box.value ? '#q=' + encodeURIComponent(box.value) : '#';
    history.replaceState(null, '', hash);
    limit = step;
    show();
  });
  for (var h = 0; h < heads.length; h++) {
    heads[h].addEventListener('click', (function (k) {
      return function () { sortUp = sortKey === k ? !sortUp : true; sortKey = k; limit = step; show(); };
    })(keys[h]));
  }
  window.addEventListener('hashchange', function () { fromHash(); show(); });
  fromHash();
  // The page's own rows are the whole list, newest first: rebuilt only for a search.
  if (box.value) show();
})();
)js");
}

// The back link is changed only when the address carries a search, so a page opened directly
// returns to the full list. Without scripts a still's link simply opens the original picture; with
// them the click is intercepted and the picture laid over the page.
QString pageScript()
{
    // open() closes first, so there is one overlay at a time. Adding the length before the
    // remainder wraps both ways: with 5 stills, left from 0 gives (-1 + 5) % 5 = 4, and right from
    // 4 gives 10 % 5 = 0. The length is not zero there, since open() is reached from a still's
    // click or while an overlay is showing.
    return QStringLiteral(R"js((function () {
  'use strict';
  var back = document.getElementById('back');
  if (back && /^#q=/.test(location.hash)) back.href = '../INDEX.HTM' + location.hash;
  var links = Array.prototype.slice.call(document.querySelectorAll('a.still'));
  var zoom = null, at = 0;
  function close() { if (zoom) { zoom.parentNode.removeChild(zoom); zoom = null; } }
  function open(i) {
    close();
    at = (i + links.length) % links.length;
    zoom = document.createElement('div');
    zoom.id = 'zoom';
    var img = document.createElement('img');
    img.src = links[at].getAttribute('href');
    zoom.appendChild(img);
    zoom.addEventListener('click', close);
    document.body.appendChild(zoom);
  }
  links.forEach(function (a, i) {
    a.addEventListener('click', function (e) { e.preventDefault(); open(i); });
  });
  document.addEventListener('keydown', function (e) {
    if (!zoom) return;
    if (e.key === 'Escape') close();
    else if (e.key === 'ArrowRight') open(at + 1);
    else if (e.key === 'ArrowLeft') open(at - 1);
  });
})();
)js");
}

} // namespace zedirezov::disc
