// The real application under Xvfb: its window, its page from the embedded assets, the script
// bridge, the opener and link interception, driven through WebKitWebDriver; and its exit
// statuses, with the application started directly.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import http from 'node:http';
import { Key } from 'selenium-webdriver';
import { APP, openSession, callBridge } from './driver.mjs';

const X11_TOOL = process.env.CORVANE_X11_TOOL;
// The test build keeps the system folders under this root; other suites may have installed the
// plug-in there, and these tests expect none.
const LOCATION_ROOT = process.env.CORVANE_LOCATION_ROOT;
if (LOCATION_ROOT && LOCATION_ROOT.includes('system-root')) {
  rmSync(join(LOCATION_ROOT, 'Library/OFX/Plugins/Tamsel.ofx.bundle'), { recursive: true, force: true });
}
// Upper bound for waits, so that a fault fails the test instead of hanging it.
const GUARD = 60000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Mapped top-level windows of a process: [{ id, title }].
function windowsOf(pid) {
  try {
    return execFileSync(X11_TOOL, ['find', String(pid)], { encoding: 'utf8' })
      .trim()
      .split('\n')
      .map((line) => {
        const space = line.indexOf(' ');
        return { id: line.slice(0, space), title: line.slice(space + 1) };
      });
  } catch {
    return [];
  }
}

async function waitForWindows(pid) {
  for (;;) {
    const found = windowsOf(pid);
    if (found.length > 0) return found;
    await sleep(100);
  }
}

function childrenOf(pid) {
  return execFileSync('ps', ['-o', 'pid=', '--ppid', String(pid)], { encoding: 'utf8' })
    .split('\n')
    .map((text) => text.trim())
    .filter(Boolean)
    .map(Number);
}

describe('the window driven by WebDriver', () => {
  let session;
  let driver;
  let server;
  let serverUrl;

  before(async () => {
    session = await openSession();
    driver = session.driver;
    server = http.createServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8' });
      response.end('manifest from ' + request.url);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    serverUrl = 'http://127.0.0.1:' + server.address().port + '/version.json';
  });

  after(async () => {
    server?.close();
    await session?.quit();
  });

  const invoke = (command, args) =>
    callBridge(driver, `window.__CORVANE__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})`);
  const recordedUrls = async () => (await invoke('shell:opener.recorded-urls')).value;

  test('one fixed-size window titled Corvane Plugins', async () => {
    const appPid = childrenOf(session.driverPid).find((pid) => windowsOf(pid).length > 0);
    assert.ok(appPid, 'the application runs as a child of WebKitWebDriver');
    const windows = windowsOf(appPid);
    assert.deepEqual(windows.map((w) => w.title), ['Corvane Plugins']);

    const info = execFileSync('xwininfo', ['-id', windows[0].id], { encoding: 'utf8' });
    assert.match(info, /Width: 800\n/);
    assert.match(info, /Height: 1000\n/);
    const hints = execFileSync('xprop', ['-id', windows[0].id, 'WM_NORMAL_HINTS'], { encoding: 'utf8' });
    assert.match(hints, /program specified minimum size: 800 by 1000/);
    assert.match(hints, /program specified maximum size: 800 by 1000/);
    const icon = execFileSync('xprop', ['-id', windows[0].id, '_NET_WM_ICON'], { encoding: 'utf8' });
    assert.match(icon, /Icon \(32 x 32\)/);

    assert.equal(await driver.getTitle(), 'Corvane Plugins');
    const size = await invoke('shell:window.inner-size');
    assert.deepEqual(size, { ok: true, value: { width: 800, height: 1000 } });
    assert.deepEqual(await invoke('shell:window.is-resizable'), { ok: true, value: false });
  });

  test('the page comes from the embedded assets and its script runs', async () => {
    assert.equal(await driver.getCurrentUrl(), 'corvane://localhost/index.html');
    const loaded = await driver.executeScript(`
      const images = [...document.images];
      return {
        images: images.length > 0 && images.every((image) => image.complete && image.naturalWidth > 0),
        styled: getComputedStyle(document.body).margin !== '' && document.styleSheets.length > 0,
        sheetRules: document.styleSheets[0].cssRules.length,
      };`);
    assert.equal(loaded.images, true);
    assert.ok(loaded.sheetRules > 0, 'the stylesheet was served and parsed');
    // main.js starts on DOMContentLoaded by putting its status line into a state.
    await driver.wait(async () =>
      (await driver.executeScript("return document.getElementById('brislow-status').className")) !==
      'status-message', GUARD);
  });

  test('inline scripts and inline event handlers do not run', async () => {
    const ran = await driver.executeScript(`
      window.__inline = [];
      const button = document.createElement('button');
      button.setAttribute('onclick', "window.__inline.push('attribute')");
      button.addEventListener('click', () => window.__inline.push('listener'));
      document.body.append(button);
      button.click();
      const script = document.createElement('script');
      script.textContent = "window.__inline.push('element')";
      document.body.append(script);
      button.remove();
      script.remove();
      return window.__inline;`);
    assert.deepEqual(ran, ['listener']);
  });

  test('the bridge resolves with results and rejects with bare texts', async () => {
    const cases = [
      ['get_installed_ofx_version', {}, { ok: false, error: 'Tamsel OFX plugin not installed', type: 'string' }],
      ['no_such_command', {}, { ok: false, error: 'command no_such_command not found', type: 'string' }],
      ['Get_installed_ofx_version', {}, { ok: false, error: 'command Get_installed_ofx_version not found', type: 'string' }],
      // The whole name is compared: one with a NUL inside is no command, not a cut-short one.
      ['get_installed_ofx_version\u0000x', {}, { ok: false, error: 'command get_installed_ofx_version\u0000x not found', type: 'string' }],
      ['fetch_url_text', { url: serverUrl }, { ok: true, value: 'manifest from /version.json' }],
      ['shell:app.name', undefined, { ok: true, value: 'Corvane Plugins' }],
      ['shell:app.version', undefined, { ok: true, value: '1.0.0' }],
      ['shell:app.identifier', undefined, { ok: true, value: 'com.corvane.plugins' }],
      ['shell:window.set-size', { width: 300, height: 300 },
        { ok: false, error: 'operation shell:window.set-size is not allowed', type: 'string' }],
    ];
    for (const [command, args, expected] of cases) {
      assert.deepEqual(await invoke(command, args), expected, command);
    }
    const missing = await invoke('install_ofx', {});
    assert.equal(missing.ok, false);
    assert.equal(missing.type, 'string');
    assert.match(missing.error, /serverUrl/);
    assert.doesNotMatch(missing.error, /filename/);
  });

  test('the page version equals the application version', async () => {
    const source = readFileSync(new URL('../../ui/main.js', import.meta.url), 'utf8');
    const declared = /const\s+CURRENT_VERSION\s*=\s*["']([^"']+)["']/.exec(source)[1];
    assert.deepEqual(await invoke('shell:app.version'), { ok: true, value: declared });
  });

  test('the opener opens scoped URLs and refuses others', async () => {
    const open = (url) => callBridge(driver, `window.__CORVANE__.openUrl(${JSON.stringify(url)})`);
    assert.deepEqual(await open('file:///etc/passwd'),
      { ok: false, error: 'opening the URL file:///etc/passwd is not allowed', type: 'string' });
    assert.deepEqual(await open('https://example.com/download'), { ok: true, value: null });
    assert.deepEqual(await open('mailto:hello@example.com'), { ok: true, value: null });
    // Judged as the URL it parses to, as a browser would read it.
    assert.deepEqual(await open(' https://example.com/spaced'), { ok: true, value: null });
    const urls = await recordedUrls();
    assert.deepEqual(urls.slice(-3),
      ['https://example.com/download', 'mailto:hello@example.com', 'https://example.com/spaced']);
    assert.ok(!urls.includes('file:///etc/passwd'));
  });

  test('link interception follows the click rules', async () => {
    // A test anchor (optionally inside a shadow tree); the last listener on window reports
    // whether the interception cancelled the click. Plain clicks are native; clicks with
    // modifier keys or another button are dispatched in the page, because WebKitWebDriver does
    // not pass modifier keys on to pointer events.
    await driver.executeScript(`
      window.__clicks = [];
      window.__observeClick = (event) => {
        window.__clicks.push(event.defaultPrevented);
        event.preventDefault();  // whatever happens, the test page itself never navigates
      };
      window.addEventListener('click', window.__observeClick);`);
    const cases = [
      { name: '_blank https', href: 'https://example.com/a', target: '_blank', intercepted: true },
      { name: '_blank http', href: 'http://example.com/b', target: '_blank', intercepted: true },
      { name: '_blank mailto', href: 'mailto:c@example.com', target: '_blank', intercepted: true },
      { name: '_blank tel', href: 'tel:+4912345', target: '_blank', intercepted: true },
      { name: '_blank file', href: 'file:///tmp/d', target: '_blank', intercepted: false },
      { name: 'same window https', href: 'https://example.com/e', target: '', intercepted: false },
      { name: 'inner element', href: 'https://example.com/k', target: '_blank', inner: true, intercepted: true },
      { name: 'shadow tree', href: 'https://example.com/l', target: '_blank', shadow: true, intercepted: true },
      { name: 'handled already', href: 'https://example.com/m', target: '_blank', handled: true, intercepted: false },
      { name: 'no href', href: null, target: '_blank', intercepted: false },
      { name: 'Control', href: 'https://example.com/f', target: '', event: { ctrlKey: true }, intercepted: true },
      { name: 'Shift', href: 'https://example.com/g', target: '', event: { shiftKey: true }, intercepted: true },
      { name: 'Meta', href: 'https://example.com/h', target: '_blank', event: { metaKey: true }, intercepted: false },
      { name: 'Alt', href: 'https://example.com/i', target: '_blank', event: { altKey: true }, intercepted: false },
      { name: 'Control with Alt', href: 'https://example.com/n', target: '', event: { ctrlKey: true, altKey: true }, intercepted: false },
      { name: 'middle button', href: 'https://example.com/j', target: '_blank', event: { button: 1 }, intercepted: false },
      { name: 'Control on a file link', href: 'file:///tmp/o', target: '', event: { ctrlKey: true }, intercepted: false },
    ];
    for (const c of cases) {
      const element = await driver.executeScript(`
        const c = arguments[0];
        document.getElementById('test-link-host')?.remove();
        const host = document.createElement('div');
        host.id = 'test-link-host';
        host.style.cssText = 'position:fixed;left:10px;top:10px;z-index:99999;background:#fff;';
        const anchor = document.createElement('a');
        if (c.href !== null) anchor.href = c.href;
        if (c.target) anchor.target = c.target;
        anchor.style.cssText = 'display:block;width:200px;height:40px;';
        const label = document.createElement('span');
        label.textContent = 'test link';
        label.style.cssText = 'display:block;width:200px;height:40px;';
        anchor.append(label);
        if (c.handled) anchor.addEventListener('click', (event) => event.preventDefault());
        if (c.shadow) {
          host.attachShadow({ mode: 'open' }).append(anchor);
        } else {
          host.append(anchor);
        }
        document.body.append(host);
        window.__clicks = [];
        return c.inner || c.shadow ? label : anchor;`, c);
      const before = (await recordedUrls()).length;
      if (c.event) {
        await driver.executeScript(`arguments[0].dispatchEvent(new MouseEvent('click',
          { bubbles: true, cancelable: true, composed: true, view: window, ...arguments[1] }))`,
          element, c.event);
      } else {
        await element.click();
      }
      await driver.wait(async () => (await driver.executeScript('return window.__clicks.length')) > 0, GUARD);
      // A click the page handled itself arrives cancelled, and is not opened.
      assert.deepEqual(await driver.executeScript('return window.__clicks'), [c.intercepted || !!c.handled], c.name);
      if (c.intercepted) {
        await driver.wait(async () => (await recordedUrls()).length > before, GUARD);
        assert.equal((await recordedUrls()).at(-1), c.href, c.name);
      } else {
        assert.equal((await recordedUrls()).length, before, c.name);
      }
    }
    assert.equal(await driver.getCurrentUrl(), 'corvane://localhost/index.html');
    await driver.executeScript(`document.getElementById('test-link-host')?.remove();
      window.removeEventListener('click', window.__observeClick);`);
  });

  test('new-window requests go to the opener for web and mail URLs; the window never leaves the page', async () => {
    // Forms are not links, so link interception leaves them to the engine and its navigation policy.
    const submit = async (action, target) => {
      const button = await driver.executeScript(`
        document.getElementById('test-form')?.remove();
        const form = document.createElement('form');
        form.id = 'test-form';
        form.method = 'get';
        form.action = arguments[0];
        form.target = arguments[1];
        form.style.cssText = 'position:fixed;left:10px;top:10px;z-index:99999;';
        const button = document.createElement('button');
        button.textContent = 'go';
        form.append(button);
        document.body.append(form);
        return button;`, action, target);
      await button.click();
    };
    await driver.executeScript(`window.__stay = 'still here';`);
    const before = (await recordedUrls()).length;
    await submit('file:///etc/hostname', '_blank');
    await submit('https://example.com/form', '_self');
    await submit('https://example.com/popup', '_blank');
    await driver.wait(async () => (await recordedUrls()).length > before, GUARD);
    assert.deepEqual((await recordedUrls()).slice(before), ['https://example.com/popup?']);
    await driver.executeScript(`location.href = 'https://example.com/away'`);
    await driver.executeScript(`location.href = 'file:///etc/hostname'`);
    assert.equal(await driver.getCurrentUrl(), 'corvane://localhost/index.html');
    assert.equal(await driver.executeScript('return window.__stay'), 'still here');
    await driver.executeScript("document.getElementById('test-form')?.remove()");
  });

  test('editing shortcuts work in the page', async () => {
    const input = await driver.executeScript(`
      const input = document.createElement('input');
      input.id = 'shortcut-test';
      input.style.cssText = 'position:fixed;left:10px;top:10px;z-index:99999;';
      document.body.append(input);
      return input;`);
    await input.click();
    await input.sendKeys('hello');
    const value = () => driver.executeScript("return document.getElementById('shortcut-test').value");
    const chord = (key) => driver.actions({ async: true }).keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();
    await chord('a');
    await chord('x');
    assert.equal(await value(), '');
    await chord('v');
    await chord('v');
    assert.equal(await value(), 'hellohello');
    await chord('z');
    assert.equal(await value(), 'hello');
    await driver.actions({ async: true }).keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('z')
      .keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    assert.equal(await value(), 'hellohello');
    await chord('a');
    await chord('c');
    await input.sendKeys(Key.END, '!');
    await chord('v');
    assert.equal(await value(), 'hellohello!hellohello');
    await driver.executeScript("document.getElementById('shortcut-test').remove()");
  });

  // Last: it ends the application.
  test('closing the window does not wait for a command still running', async () => {
    const stalled = http.createServer(() => {});  // accepts the request and never answers
    await new Promise((resolve) => stalled.listen(0, '127.0.0.1', resolve));
    try {
      const appPid = childrenOf(session.driverPid).find((pid) => windowsOf(pid).length > 0);
      const url = 'http://127.0.0.1:' + stalled.address().port + '/slow';
      const requested = new Promise((resolve) => stalled.once('request', resolve));
      await driver.executeScript(`window.__CORVANE__.invoke('fetch_url_text', { url: ${JSON.stringify(url)} })`);
      await requested;
      execFileSync(X11_TOOL, ['close', windowsOf(appPid)[0].id]);
      // The process ends (or is left a zombie for WebKitWebDriver to reap).
      const ended = () => {
        try {
          return readFileSync('/proc/' + appPid + '/stat', 'utf8').split(') ')[1].startsWith('Z');
        } catch {
          return true;
        }
      };
      const deadline = Date.now() + GUARD;
      while (!ended() && Date.now() < deadline) await sleep(100);
      assert.ok(ended(), 'the application is still running');
    } finally {
      stalled.closeAllConnections();
      stalled.close();
    }
  });
});

describe('the application started directly', () => {
  function start(args = [], env = process.env) {
    const child = spawn(APP, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const exited = new Promise((resolve) =>
      child.on('exit', (code, signal) => resolve({ code, signal, stderr })));
    return { child, exited };
  }

  test('closing the window ends the process with status 0, whatever the arguments', async () => {
    const { child, exited } = start(['--unknown', 'https://example.com', '-v']);
    const [window] = await waitForWindows(child.pid);
    assert.equal(window.title, 'Corvane Plugins');
    execFileSync(X11_TOOL, ['close', window.id]);
    const result = await exited;
    assert.equal(result.code, 0, result.stderr);
  });

  test('Ctrl+Q ends the process with status 0', async () => {
    const { child, exited } = start();
    const [window] = await waitForWindows(child.pid);
    execFileSync(X11_TOOL, ['ctrl-key', window.id, 'q']);
    const result = await exited;
    assert.equal(result.code, 0, result.stderr);
  });

  test('without a display start-up fails with status 101', async () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const result = await start([], env).exited;
    assert.equal(result.code, 101);
    assert.match(result.stderr, /error while running the application: /);
  });
});
