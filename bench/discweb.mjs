// Opens a disc's INDEX.HTM in Chromium and prints RESULT lines: the first screen painted
// (first contentful paint), a search painted after its last key (from the input event to the
// next animation frame after the hits are in the page), and the tab's JavaScript heap.
//   node discweb.mjs INDEX.HTM CHROMIUM
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../tests/report/print/package.json'));
const puppeteer = require('puppeteer-core');
const [index, chromium] = process.argv.slice(2);
const result = (name, value, goal, unit) => console.log(`RESULT ${name} ${value.toPrecision(4)} ${goal} ${unit}`);

const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox'] });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(pathToFileURL(index).href, { waitUntil: 'load', timeout: 300000 });
  const paint = await page.evaluate(() =>
    performance.getEntriesByType('paint').filter((e) => e.name === 'first-contentful-paint').map((e) => e.startTime)[0]);
  result('discweb.first_screen_100000', paint / 1000, '<=1.5', 's');
  for (const [name, text] of [['word', '囊肿'], ['number', '20240123']]) {
    const ms = await page.evaluate((text) => new Promise((done) => {
      const box = document.getElementById('q');
      box.value = '';
      box.dispatchEvent(new Event('input'));
      box.value = text;
      const start = performance.now();
      box.dispatchEvent(new Event('input'));
      requestAnimationFrame(() => done(performance.now() - start));
    }), text);
    result(`discweb.search_${name}_100000`, ms, '<=100', 'ms');
  }
  const metrics = await page.metrics();
  result('discweb.js_heap_100000', metrics.JSHeapUsedSize / 1048576, '<300', 'MB');
} finally {
  await browser.close();
}
