// Opens a disc's INDEX.HTM from file:// in a real browser and tells, as JSON on standard
// output, what a user sees: the list, each search's hits and snippets, a patient's page,
// the clips played, the way back, and every request, dialog and script error meanwhile. tst_disc judges it.
// Usage: node browse.mjs CONFIG.json   (config: browser chromium|firefox, executable, index, shots, queries[])
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../report/print/package.json'));
const puppeteer = require('puppeteer-core');

const config = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const seen = { requests: [], dialogs: [], errors: [] };

function watch(page) {
  // data: URLs stay in the browser (Firefox's own widgets use them); anything else would leave the disc.
  page.on('request', (r) => { if (!/^(file|data):/.test(r.url())) seen.requests.push(r.url()); });
  page.on('dialog', async (d) => { seen.dialogs.push(d.message()); await d.dismiss(); });
  page.on('pageerror', (e) => seen.errors.push(String(e)));
}

const listNames = (page) => page.$$eval('#patients tbody tr td:nth-child(2)', (tds) => tds.map((t) => t.textContent));

async function search(page, text) {
  // Emptied as a user's select-all and delete do (the same input event).
  await page.$eval('#q', (box) => { box.value = ''; box.dispatchEvent(new Event('input')); });
  if (text) await page.type('#q', text);
  return {
    query: text,
    names: await listNames(page),
    count: await page.$eval('#count', (e) => e.textContent),
    marks: await page.$$eval('#patients mark', (ms) => ms.map((m) => m.textContent)),
    hash: await page.evaluate(() => decodeURIComponent(location.hash)),
    more: await page.$eval('#patients button', (b) => b.textContent).catch(() => null),
  };
}

async function patientPage(page) {
  await page.waitForSelector('#details');
  await page.evaluate(() => Promise.all(Array.from(document.images).map((i) => i.complete ? 0 :
    new Promise((done) => { i.onload = i.onerror = done; }))));
  return page.evaluate(() => ({
    details: document.getElementById('details').textContent,
    reportPages: document.querySelectorAll('#report .page').length,
    reportText: (document.getElementById('report') || { textContent: '' }).textContent,
    pdf: (document.getElementById('pdf') || { href: '' }).href,
    stills: Array.from(document.querySelectorAll('#stills img')).map((i) => i.naturalWidth),
    reportPictures: Array.from(document.querySelectorAll('#report img')).map((i) => i.naturalWidth),
    clips: Array.from(document.querySelectorAll('.clips li')).map((l) => l.textContent),
  }));
}

// Each clip's <video>: its metadata waited for, started, and its time read again a second later.
async function videos(page) {
  return page.evaluate(() => Promise.all(Array.from(document.querySelectorAll('#clips video')).map(async (video) => {
    try {
      if (video.readyState < 1)
        await new Promise((ready, failed) => {
          video.addEventListener('loadedmetadata', ready, { once: true });
          video.addEventListener('error', () => failed(new Error('media error ' + (video.error && video.error.code))), { once: true });
        });
      const duration = video.duration;
      await video.play();
      const start = video.currentTime;
      await new Promise((done) => setTimeout(done, 1000));
      const after = video.currentTime;
      video.pause();
      const link = video.parentElement.querySelector('a');
      return { src: video.getAttribute('src'), controls: video.controls, preload: video.getAttribute('preload'),
        link: link && link.getAttribute('href'), duration, start, after, width: video.videoWidth };
    } catch (error) {
      return { src: video.getAttribute('src'), error: String(error) };
    }
  })));
}

// The first still enlarged, the next by the right arrow, closed by Escape.
async function zoom(page) {
  if (!(await page.$('a.still'))) return null;
  const shown = () => page.$eval('#zoom img', (i) => i.getAttribute('src')).catch(() => null);
  await page.click('a.still');
  const first = await shown();
  await page.keyboard.press('ArrowRight');
  const next = await shown();
  await page.keyboard.press('Escape');
  const originals = await page.$$eval('a.still', (as) => as.map((a) => a.getAttribute('href')));
  return { first, next, afterEscape: await shown(), originals };
}

async function withoutScripts(browser, index) {
  const page = await browser.newPage();
  watch(page);
  await page.setJavaScriptEnabled(false);
  await page.goto(index);
  const links = await page.$$eval('a[href^="IHE_PDI/"]', (as) => [...new Set(as.map((a) => a.href))]);
  const reached = [];
  for (const link of links) {
    await page.goto(link);
    reached.push({ link, name: await page.$eval('h1', (h) => h.textContent), back: await page.$eval('#back', (a) => a.href) });
  }
  await page.close();
  return reached;
}

const firefox = config.browser === 'firefox';
const browser = await puppeteer.launch(firefox
  ? { browser: 'firefox', executablePath: config.executable, headless: true, extraPrefsFirefox: { 'media.autoplay.default': 0 } }
  : { executablePath: config.executable, headless: true, args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'] });
const result = {};
try {
  const page = await browser.newPage();
  watch(page);
  await page.setViewport({ width: config.width || 1000, height: 800 });
  const index = pathToFileURL(config.index).href;
  await page.goto(index);
  result.list = await search(page, '');
  result.hostileImages = await page.$$eval('img', (is) => is.length);
  // Sorted by the name column, up and then down.
  await page.click('#patients thead th:nth-child(2)');
  result.sortedUp = await listNames(page);
  await page.click('#patients thead th:nth-child(2)');
  result.sortedDown = await listNames(page);
  await page.click('#patients thead th:nth-child(7)');
  await page.click('#patients thead th:nth-child(7)');
  if (config.shots) await page.screenshot({ path: path.join(config.shots, (config.prefix || '') + 'disc-list.png') });
  result.searches = [];
  for (const q of config.queries) {
    result.searches.push(await search(page, q));
    if (config.shots && result.searches.length === 1)
      await page.screenshot({ path: path.join(config.shots, (config.prefix || '') + 'disc-search.png') });
  }
  if (config.more) {
    // The next hits, added by the button under the list.
    await page.click('#patients button');
    result.afterMore = { names: await listNames(page), more: await page.$eval('#patients button', (b) => b.textContent).catch(() => null) };
    if (config.more === 'only') { await browser.close(); process.stdout.write(JSON.stringify(result)); process.exit(0); }
  }
  // The patient's page from the last search, and back.
  const last = config.queries[config.queries.length - 1];
  await Promise.all([page.waitForNavigation(), page.click('#patients tbody tr td:nth-child(2) a')]);
  result.patient = await patientPage(page);
  result.videos = await videos(page);
  result.zoom = await zoom(page);
  if (config.shots) await page.screenshot({ path: path.join(config.shots, (config.prefix || '') + 'disc-patient.png'), fullPage: true });
  // Printed, the page gives the report's sheets only, on the report's paper.
  if (config.pdf) await page.pdf({ path: config.pdf, preferCSSPageSize: true });
  await Promise.all([page.waitForNavigation(), page.click('#back')]);
  result.back = { box: await page.$eval('#q', (q) => q.value), names: await listNames(page), query: last };
  await page.setViewport({ width: 360, height: 740 });
  result.narrow = await page.evaluate(() => ({
    box: document.getElementById('q').getBoundingClientRect().width,
    page: document.documentElement.scrollWidth,
  }));
  if (config.shots) await page.screenshot({ path: path.join(config.shots, (config.prefix || '') + 'disc-list-360.png') });
  await page.close();
  try {
    result.withoutScripts = await withoutScripts(browser, index);
  } catch (e) {
    result.withoutScripts = String(e); // a browser that cannot turn its scripts off
  }
} finally {
  await browser.close();
}
result.requests = seen.requests;
result.dialogs = seen.dialogs;
result.errors = seen.errors;
process.stdout.write(JSON.stringify(result));
