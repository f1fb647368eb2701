// The HTML report's style sheet and script. The screens use the 16 colours of the VGA text
// mode ("fN" text, "bN" background, N the hex digit of the attribute); the script turns the
// kept screens into a flip-book: Previous/Next, the left and right arrow keys, and #screen-N
// in the address to open screen N (the timeline links there).
#include "tools/kineta-pc/html_sections.h"

namespace launcher::html {

// Each of the 16 colours has a text class and a background class, so a cell needs one of each.
// Attribute 1E hex, for example, has E as its text digit and 1 as its background digit: fE with
// b1, #FFFF55 on #0000AA. The digits A to F are capitals here, and class names are matched by
// case, so the markup must write them the same way. Text without a class falls back to the colours
// of pre.vga, which equal f7 on b0. The raw string ends at the first closing parenthesis followed
// by a double quote, so the CSS must not contain that pair.
const char* const page_style = R"(
body { font-family: sans-serif; margin: 1.5em; color: #222; background: #fafafa; }
h1 { font-size: 1.5em; } h2 { border-bottom: 1px solid #ccc; margin-top: 2em; }
table { border-collapse: collapse; } td, th { border: 1px solid #ccc; padding: 2px 6px; text-align: left; vertical-align: top; }
.note { color: #666; font-style: italic; }
.mono, pre, code { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; }
.timeline > li { margin-bottom: 1em; } .timeline .run { margin: .3em 0; }
.end { font-weight: bold; }
.flipbook .controls { margin: .5em 0; } .flipbook button { font-size: 1em; padding: 2px 12px; }
.flipbook figure { margin: 0 0 1em 0; }
pre.vga { display: inline-block; margin: 0; padding: 0; font-size: 16px; line-height: 18px; background: #000; color: #AAAAAA; }
.f0{color:#000000}.f1{color:#0000AA}.f2{color:#00AA00}.f3{color:#00AAAA}.f4{color:#AA0000}.f5{color:#AA00AA}.f6{color:#AA5500}.f7{color:#AAAAAA}
.f8{color:#555555}.f9{color:#5555FF}.fA{color:#55FF55}.fB{color:#55FFFF}.fC{color:#FF5555}.fD{color:#FF55FF}.fE{color:#FFFF55}.fF{color:#FFFFFF}
.b0{background:#000000}.b1{background:#0000AA}.b2{background:#00AA00}.b3{background:#00AAAA}.b4{background:#AA0000}.b5{background:#AA00AA}.b6{background:#AA5500}.b7{background:#AAAAAA}
.b8{background:#555555}.b9{background:#5555FF}.bA{background:#55FF55}.bB{background:#55FFFF}.bC{background:#FF5555}.bD{background:#FF55FF}.bE{background:#FFFF55}.bF{background:#FFFFFF}
.words td { font-family: monospace; } .words .named { background: #e6eeff; font-weight: bold; }
pre.diff { background: #fff; border: 1px solid #ccc; padding: .5em; }
pre.diff .add { background: #e6ffe6; color: #060; } pre.diff .del { background: #ffe6e6; color: #900; }
pre.diff .hunk { color: #05a; } pre.diff .head { font-weight: bold; } pre.diff .nonl { color: #888; }
.changed { background: #fff3c4; }
.negative, .refused { color: #a00; } .positive { color: #060; }
.events > li { margin-bottom: .6em; }
)";

// The index counts from 0 but the address and the counter count from 1: #screen-3 shows index 2 as
// "Screen 3 of N". show() clamps its argument, so #screen-99 among five screens opens the last,
// and the arrow keys stop at either end. The first screen is shown before the address is read,
// which leaves it in place when the address names none. The script does nothing on a page without
// figures or counter; where both exist, the two buttons must exist too, because show() sets them
// without a check.
const char* const page_script = R"(
(function () {
  var screens = Array.prototype.slice.call(document.querySelectorAll('.flipbook figure'));
  var counter = document.getElementById('screen-counter');
  var previous = document.getElementById('screen-previous');
  var next = document.getElementById('screen-next');
  if (!screens.length || !counter) return;
  var at = 0;
  function show(index) {
    at = Math.max(0, Math.min(screens.length - 1, index));
    screens.forEach(function (screen, k) { screen.hidden = k !== at; });
    counter.textContent = 'Screen ' + (at + 1) + ' of ' + screens.length;
    previous.disabled = at === 0;
    next.disabled = at === screens.length - 1;
  }
  function fromAddress() {
    var found = /^#screen-(\d+)$/.exec(location.hash);
    if (found) show(parseInt(found[1], 10) - 1);
  }
  previous.addEventListener('click', function () { show(at - 1); });
  next.addEventListener('click', function () { show(at + 1); });
  document.addEventListener('keydown', function (event) {
    if (event.key === 'ArrowLeft') { show(at - 1); event.preventDefault(); }
    if (event.key === 'ArrowRight') { show(at + 1); event.preventDefault(); }
  });
  window.addEventListener('hashchange', fromAddress);
  show(0);
  fromAddress();
})();
)";

} // namespace launcher::html
