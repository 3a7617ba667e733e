// Plays an MP4 in a browser's <video> element and prints what the page saw, as JSON:
//   node playclip.mjs firefox|chrome BROWSER_EXECUTABLE PUPPETEER_FOLDER PAGE_URL
// The page holds one <video>; this waits for its metadata, starts it and reads the time after a second.
import { createRequire } from 'node:module';

const [browserName, executablePath, puppeteerFolder, url] = process.argv.slice(2);
const puppeteer = createRequire(puppeteerFolder + '/package.json')('puppeteer-core');
const browser = await puppeteer.launch({
  browser: browserName,
  executablePath,
  headless: true,
  args: browserName === 'chrome' ? ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required'] : [],
  extraPrefsFirefox: { 'media.autoplay.default': 0 },
});
try {
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: 'load' });
  const seen = await page.evaluate(async () => {
    const video = document.querySelector('video');
    if (video.readyState < 1)
      await new Promise((ready, failed) => {
        video.addEventListener('loadedmetadata', ready, { once: true });
        video.addEventListener('error', () => failed(new Error('media error ' + (video.error && video.error.code))), { once: true });
      });
    const duration = video.duration;
    await video.play();
    const start = video.currentTime;
    await new Promise((done) => setTimeout(done, 1500));
    return { duration, start, after: video.currentTime, width: video.videoWidth, height: video.videoHeight };
  });
  console.log(JSON.stringify(seen));
} catch (error) {
  console.log(JSON.stringify({ error: String(error) }));
} finally {
  await browser.close();
}
