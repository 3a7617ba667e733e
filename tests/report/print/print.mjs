// Prints an HTML file to PDF as a user's "print to PDF" does, with the sizes its @page rules
// ask for and no margins or headers of the browser's own:
//   node print.mjs firefox|chrome BROWSER_EXECUTABLE FILE_URL OUT.pdf
// Firefox is driven over WebDriver BiDi, Chromium over its DevTools protocol.
import puppeteer from 'puppeteer-core';

const [browserName, executablePath, url, out] = process.argv.slice(2);
const browser = await puppeteer.launch({
  browser: browserName,
  executablePath,
  headless: true,
  args: browserName === 'chrome' ? ['--no-sandbox', '--disable-gpu'] : [],
});
try {
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: 'load' });
  await page.pdf({ path: out, preferCSSPageSize: true, printBackground: true, displayHeaderFooter: false,
                   margin: { top: 0, right: 0, bottom: 0, left: 0 } });
} finally {
  await browser.close();
}
