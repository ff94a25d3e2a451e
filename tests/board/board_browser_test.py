#!/usr/bin/python3
"""The live board in a real browser: headless Chromium driven by Selenium,
against the planner program serving the demo league, with no network beyond
127.0.0.1.

It checks that the Courts view shows the demo's rubber on court, that a
result saved by a desk reaches an open board within 2 s without a reload,
that the board shows it is stale within 5 s of the planner stopping and
catches up within 5 s of its return, that hostile names are shown as text,
and the sizes a wall screen and a phone need. It leaves screenshots of every
view at 1920 x 1080 and 390 x 844 in the screenshot folder.

    board_browser_test.py --planner PATH --send-update PATH --screenshots DIR

Exits 77 (skipped) when Chromium, its driver or Selenium is missing.
"""
import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

SKIPPED = 77
PASSWORD = 'board test \u00fc'
HOSTILE_TEAM = '<script>alert(1)</script>'
HOSTILE_PLAYER = '"><img src=x onerror="window.pwned=1">'
WALL = (1920, 1080)
PHONE = (390, 844)

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException
    from selenium.webdriver.chrome.service import Service
except ImportError:
    webdriver = None


def find_browser():
    chromium = shutil.which('chromium') or shutil.which('chromium-browser')
    driver = shutil.which('chromedriver') or (
        '/usr/bin/chromedriver' if os.path.exists('/usr/bin/chromedriver') else None)
    return chromium, driver


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Planner:
    """One orvane-planner process: desk port, push port and board port."""

    def __init__(self, program, db, demo):
        self.program = program
        self.db = db
        self.port, self.push_port, self.board_port = free_port(), free_port(), free_port()
        self.process = None
        self.start(demo)

    @property
    def base(self):
        return 'http://127.0.0.1:%d' % self.board_port

    def start(self, demo=False):
        env = dict(os.environ, ORVANE_PLANNER_PASSWORD=PASSWORD)
        args = [self.program, 'serve', '--db', self.db, '--port', str(self.port),
                '--push-port', str(self.push_port),
                '--board-listen', '127.0.0.1:%d' % self.board_port]
        if demo:
            args.append('--demo')
        # Into a file: a pipe nobody reads could fill and stop the planner.
        self.log = open(self.db + '.log', 'ab')
        self.process = subprocess.Popen(args, env=env, stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                with open(self.db + '.log', 'rb') as f:
                    raise Failure('the planner ended at start: ' + f.read().decode())
            try:
                self.get('/api/revision')
                with socket.create_connection(('127.0.0.1', self.port), timeout=1):
                    return
            except OSError:
                time.sleep(0.05)
        raise Failure('the planner did not start listening within 20 s')

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.log.close()
        self.process = None

    def get(self, path):
        with urllib.request.urlopen(self.base + path, timeout=5) as r:
            return json.loads(r.read().decode('utf-8'))


class Board:
    """Headless Chromium that can reach 127.0.0.1 and nothing else."""

    def __init__(self, chromium, driver, profile):
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for a in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                  '--hide-scrollbars', '--no-first-run', '--no-default-browser-check',
                  '--disable-background-networking', '--disable-component-update',
                  '--disable-sync', '--disable-extensions', '--disable-default-apps',
                  '--disable-features=Translate,OptimizationHints,MediaRouter',
                  '--disable-renderer-backgrounding', '--disable-background-timer-throttling',
                  '--disable-backgrounding-occluded-windows', '--mute-audio',
                  '--force-device-scale-factor=1', '--lang=en-GB',
                  # No name resolves but the planner's own address, and anything
                  # that still tried to leave would meet a proxy that is not there.
                  '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1',
                  '--proxy-server=http://127.0.0.1:9', '--proxy-bypass-list=<-loopback>;127.0.0.1',
                  '--user-data-dir=' + profile):
            options.add_argument(a)
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL', 'performance': 'ALL'})
        self.d = webdriver.Chrome(service=Service(driver), options=options)
        self.requests = []
        self.console = []

    def quit(self):
        self.d.quit()

    def size(self, width, height):
        self.d.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': width < 600})

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def wait(self, script, timeout, what):
        """Seconds until `script` returned true; a Failure after `timeout`."""
        start = time.monotonic()
        while True:
            if self.js('return !!(' + script + ');'):
                return time.monotonic() - start
            if time.monotonic() - start > timeout:
                raise Failure('%s: not within %.1f s' % (what, timeout))
            time.sleep(0.05)

    def open(self, url, ready):
        self.d.get(url)
        self.wait(ready, 10, 'page ' + url + ' ready')

    def shot(self, folder, name):
        path = os.path.join(folder, name)
        with open(path, 'wb') as f:
            f.write(self.d.get_screenshot_as_png())

    def collect_logs(self):
        for entry in self.d.get_log('performance'):
            message = json.loads(entry['message'])['message']
            if message.get('method') == 'Network.requestWillBeSent':
                self.requests.append(message['params']['request']['url'])
        self.console.extend(self.d.get_log('browser'))

    def texts(self, selector):
        return self.js('return [...document.querySelectorAll(arguments[0])]'
                       '.map(e => e.textContent);', selector)


# Heights of the digits 0-9 as drawn in each element's own font, and the
# font sizes of the names, from the browser's own measurements.
DIGIT_HEIGHTS = """
const c = document.createElement('canvas').getContext('2d');
return [...document.querySelectorAll(arguments[0])].map(e => {
  const s = getComputedStyle(e);
  c.font = s.fontStyle + ' ' + s.fontWeight + ' ' + s.fontSize + ' ' + s.fontFamily;
  const m = c.measureText('0123456789');
  return m.actualBoundingBoxAscent + m.actualBoundingBoxDescent;
});"""
FONT_SIZES = """return [...document.querySelectorAll(arguments[0])]
  .map(e => parseFloat(getComputedStyle(e).fontSize));"""
SCROLL = """return {width: document.documentElement.scrollWidth,
  height: document.documentElement.scrollHeight, inner: innerHeight,
  bodyWidth: document.body.scrollWidth};"""
STALE_SHOWN = "!document.getElementById('stale').hidden"
STALE_GONE = "document.getElementById('stale').hidden"


def the_rubber_on_court(planner):
    courts = planner.get('/api/courts')['courts']
    busy = [c for c in courts if c['match']]
    check(len(busy) == 1,
          'the demo league has one rubber on court, the planner says %d' % len(busy))
    return courts, busy[0]


def check_sizes(board, view, digits_selector):
    if digits_selector:
        heights = board.js(DIGIT_HEIGHTS, digits_selector)
        check(heights and min(heights) >= 64,
              '%s at 1920 x 1080: score digits %s px high, want 64 or more' % (view, heights))
    names = board.js(FONT_SIZES, '#view .name')
    check(names and min(names) >= 32,
          '%s at 1920 x 1080: names %s px, want 32 or more' % (view, sorted(set(names))))


def courts_view(board, planner, shots):
    """The demo's rubber on court, as the planner holds it, in the Courts view."""
    courts, court = the_rubber_on_court(planner)
    match, rubber = court['match'], court['match']['rubber']
    check(rubber['sets'] == [[9, 7]], 'the demo rubber on court stands 9-7, planner: %s'
          % rubber['sets'])
    board.size(*WALL)
    board.open(planner.base + '/courts', "document.querySelector('.tile.busy')")
    tiles = board.js("""return [...document.querySelectorAll('#view .tile')].map(t => ({
        busy: t.classList.contains('busy'), text: t.textContent,
        href: t.getAttribute('href'),
        side1: [...t.querySelectorAll('.side1 .set')].map(e => e.textContent),
        side2: [...t.querySelectorAll('.side2 .set')].map(e => e.textContent),
        players: [...t.querySelectorAll('.players .name')].map(e => e.textContent),
        flags: [...t.querySelectorAll('img.flag')]
          .map(i => [i.alt, i.complete && i.naturalWidth > 0])
      }));""")
    busy = [t for t in tiles if t['busy']]
    check(len(tiles) == len(courts), 'one tile per court: %d tiles, %d courts'
          % (len(tiles), len(courts)))
    check(len(busy) == 1, 'one busy tile, found %d' % len(busy))
    tile = busy[0]
    check(tile['side1'] == ['9'] and tile['side2'] == ['7'],
          'the busy tile shows the stored set 9-7: %s / %s' % (tile['side1'], tile['side2']))
    want = [p['name'] for p in rubber['team1'] + rubber['team2']]
    check(tile['players'] == want, 'players %s, want %s' % (tile['players'], want))
    for text in (court['name'], rubber['type'], match['team1']['name'], match['team2']['name']):
        check(text in tile['text'], '%r missing from the busy tile: %r' % (text, tile['text']))
    check(tile['href'] == '/match/%d' % match['id'], 'the tile leads to its team match: %s'
          % tile['href'])
    check(tile['flags'] and all(ok for _, ok in tile['flags']),
          'every flag of the busy tile loaded: %s' % tile['flags'])
    free = [t for t in tiles if not t['busy']]
    check(all('free' in t['text'].lower() for t in free), 'free courts say so')
    start = board.js("return document.querySelector('.tile.busy .on-court').dataset.start")
    check(start == rubber['startTime'], 'time on court counted from %r, want %r'
          % (start, rubber['startTime']))
    check_sizes(board, 'Courts', '#view .set')
    s = board.js(SCROLL)
    check(s['height'] <= s['inner'], 'Courts fits 1920 x 1080 without scrolling: %s' % s)
    board.shot(shots, 'board-courts-1920.png')
    return match, rubber


def other_views(board, planner, match, shots):
    today = planner.get('/api/today')
    board.open(planner.base + '/today', "document.querySelector('.match-row')")
    rows = board.js("""return [...document.querySelectorAll('#view .match-row')].map(r =>
        [r.getAttribute('href'), r.className]);""")
    check(len(rows) == len(today['matches']), 'Today lists %d team matches, the planner %d'
          % (len(rows), len(today['matches'])))
    check(['/match/%d' % match['id'], 'match-row state-oncourt'] in rows,
          'the team match on court is in Today, marked on court: %s' % rows)
    check_sizes(board, 'Today', None)
    board.shot(shots, 'board-today-1920.png')

    # The first match day is played: each finished team match with its winner in bold.
    day = planner.get('/api/today?date=' + today['days'][0])
    board.open(planner.base + '/today?date=' + today['days'][0],
               "document.querySelector('.match-row.state-finished')")
    shown = board.js("""return [...document.querySelectorAll('#view .match-row')].map(r =>
        [1, 2].map(side => +getComputedStyle(r.querySelector('.team' + side + ' .name'))
          .fontWeight >= 700));""")
    want = [[m['winner'] == 1, m['winner'] == 2] for m in day['matches']]
    check(all(m['state'] == 'finished' for m in day['matches']) and any(map(any, want)),
          'the demo\'s first day is played')
    check(shown == want, 'winners in bold: %s, want %s' % (shown, want))
    board.shot(shots, 'board-today-played-1920.png')

    detail = planner.get('/api/match/%d' % match['id'])['match']
    board.open(planner.base + '/match/%d' % match['id'], "document.querySelector('.rubber')")
    check(board.js("return document.querySelectorAll('#view .rubber').length") ==
          len(detail['rubbers']), 'the team match shows all its rubbers')
    check(board.js("return document.querySelectorAll('#view .rubber.live').length") == 1,
          'the rubber on court stands out')
    check_sizes(board, 'Team match', '#view .tie.big .digits')
    board.shot(shots, 'board-match-1920.png')

    board.size(*PHONE)
    for view, path, ready in (
            ('courts', '/courts', ".tile.busy"), ('today', '/today', ".match-row"),
            ('match', '/match/%d' % match['id'], ".rubber")):
        board.open(planner.base + path, "document.querySelector('%s')" % ready)
        s = board.js(SCROLL)
        check(s['width'] <= PHONE[0] and s['bodyWidth'] <= PHONE[0],
              '%s at 390 px: no sideways scrolling: %s' % (view, s))
        board.shot(shots, 'board-%s-390.png' % view)
    board.size(*WALL)


def live_update(board, planner, send_update, match, rubber):
    """A result saved at a desk shows on every open board within 2 s, unreloaded."""
    board.open(planner.base + '/courts', "document.querySelector('.tile.busy')")
    courts_window = board.d.current_window_handle
    board.js('window.notReloaded = true;')
    board.d.switch_to.new_window('window')
    board.size(*WALL)
    board.open(planner.base + '/match/%d' % match['id'], "document.querySelector('.rubber.live')")
    board.js('window.notReloaded = true;')
    match_window = board.d.current_window_handle

    env = dict(os.environ, ORVANE_PLANNER_PASSWORD=PASSWORD)
    sender = subprocess.Popen([send_update, str(planner.port), str(rubber['id']), '21-19,4-2'],
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    saved = None
    for line in sender.stdout:
        if line.startswith('SAVED') and saved is None:
            saved = time.monotonic()
    check(sender.wait(30) == 0 and saved is not None,
          'board_send_update failed (%s): %s' % (sender.returncode, sender.stderr.read()))

    def left():
        # What remains of the 2 s from the save, and the wait's own step.
        return max(0.0, 2.0 - (time.monotonic() - saved)) + 0.05

    board.d.switch_to.window(courts_window)
    board.wait("""(() => {
        const t = document.querySelector('.tile.busy');
        const s = side => [...t.querySelectorAll(side + ' .set')].map(e => e.textContent).join();
        return t && s('.side1') === '21,4' && s('.side2') === '19,2';
      })()""", left(), 'the saved result in the Courts view within 2 s of the save')
    courts_seconds = time.monotonic() - saved
    board.d.switch_to.window(match_window)
    board.wait("""[...document.querySelectorAll('.rubber.live .pair')]
        .map(e => e.textContent).join() === '21\u201319,4\u20132'""", left(),
               'the saved result in the team match view within 2 s of the save')
    for handle in (courts_window, match_window):
        board.d.switch_to.window(handle)
        check(board.js("return window.notReloaded === true && "
                       "performance.getEntriesByType('navigation').length === 1"),
              'the board took the update without reloading')
    board.d.close()
    board.d.switch_to.window(courts_window)
    return courts_seconds


def stale_and_back(board, planner, shots):
    """The stale sign within 5 s of the planner stopping, gone within 5 s of its return."""
    board.wait(STALE_GONE, 2, 'no stale sign while the planner answers')
    planner.stop()
    shown = board.wait(STALE_SHOWN, 5, 'the stale sign after the planner stopped')
    text = board.js("return document.getElementById('stale').textContent")
    check(text.startswith('Connection to the planner lost \u2014 last update '),
          'the stale sign: %r' % text)
    board.shot(shots, 'board-stale-1920.png')
    planner.start()
    back = board.wait(STALE_GONE, 5, 'the stale sign gone after the planner came back')
    check(board.js("""return [...document.querySelectorAll('.tile.busy .side1 .set')]
        .map(e => e.textContent).join()""") == '21,4', 'the board shows the data after the return')
    return shown, back


def hostile_names(board, planner_program, tmp, source_db, match, rubber, shots):
    """A team and a player named as markup are shown as text, and nothing runs."""
    snapshot = os.path.join(tmp, 'snapshot.xml')
    subprocess.run([planner_program, 'export', '--db', source_db, '-o', snapshot], check=True,
                   stdout=subprocess.DEVNULL)
    tree = ET.parse(snapshot)
    tournament = tree.getroot().find("GROUP[@ID='Result']/GROUP[@ID='Tournament']")

    def child(group, id_):
        for c in tournament.find("GROUP[@ID='%s']" % group):
            if c.find("ITEM[@ID='ID']").text == str(id_):
                return c
        raise Failure('no %s %s in the snapshot' % (group, id_))

    renamed = 0
    for team in tournament.find("GROUP[@ID='Teams']"):
        name = team.find("ITEM[@ID='Name']")
        if name.text == match['team1']['name']:
            name.text = HOSTILE_TEAM
            renamed += 1
    check(renamed == 1, 'the team to rename is in the snapshot')
    player_id = child('PlayerMatches', rubber['id']).find("ITEM[@ID='Team1Player1ID']").text
    child('Players', player_id).find("ITEM[@ID='Lastname']").text = HOSTILE_PLAYER
    # The planner reads a snapshot as UTF-8 by its byte order mark, as it writes them.
    with open(snapshot, 'wb') as f:
        f.write(b'\xef\xbb\xbf')
        tree.write(f, encoding='utf-8', xml_declaration=True)
    hostile_db = os.path.join(tmp, 'hostile.db')
    subprocess.run([planner_program, 'import', '--db', hostile_db, snapshot], check=True,
                   stdout=subprocess.DEVNULL)

    planner = Planner(planner_program, hostile_db, demo=False)
    try:
        for path, ready in (('/courts', '.tile.busy'), ('/today', '.match-row.state-oncourt'),
                            ('/match/%d' % match['id'], '.rubber.live')):
            board.open(planner.base + path, "document.querySelector('%s')" % ready)
            names = board.texts('#view .name')
            check(HOSTILE_TEAM in names, '%s: the team name as text, got %s' % (path, names))
            if path != '/today':
                check(any(n.startswith(HOSTILE_PLAYER) for n in names),
                      '%s: the player name as text, got %s' % (path, names))
                # Everything else came through the export and import unchanged.
                check(rubber['team2'][0]['name'] in names,
                      '%s: %r among %s' % (path, rubber['team2'][0]['name'], names))
            check(board.js("return document.querySelectorAll('#view script, #view img:not(.flag)')"
                           ".length === 0 && window.pwned === undefined"),
                  '%s: markup from the league became elements' % path)
            try:
                board.d.switch_to.alert
                raise Failure('%s: a script from a team name ran' % path)
            except NoAlertPresentException:
                pass
            if path == '/courts':
                board.shot(shots, 'board-hostile-1920.png')
        board.collect_logs()
    finally:
        planner.stop()


def network_and_console(board, allowed):
    board.collect_logs()
    # The browser's own pages (a new window's chrome://) are not the network.
    network = [u for u in board.requests if u.split(':', 1)[0] in ('http', 'https', 'ws', 'wss')]
    outside = [u for u in network if not any(u.startswith(a) for a in allowed)]
    check(network and not outside, 'requests that left 127.0.0.1: %s' % outside[:10])
    # A refused connection while the planner is away and the absent favicon
    # are expected; a policy violation or a script error is not.
    bad = [e['message'] for e in board.console
           if 'Content Security Policy' in e['message'] or 'Refused to' in e['message']
           or (e['level'] == 'SEVERE' and e.get('source') == 'javascript')]
    check(not bad, 'console: %s' % bad[:5])
    return len(network)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--planner', required=True)
    parser.add_argument('--send-update', required=True)
    parser.add_argument('--screenshots', required=True)
    args = parser.parse_args()

    chromium, driver = find_browser()
    if webdriver is None or not chromium or not driver:
        missing = [n for n, ok in (('python3-selenium', webdriver is not None),
                                   ('chromium', chromium), ('chromium-driver', driver)) if not ok]
        print('SKIPPED: the board test needs %s (scripts/install-deps installs them)'
              % ', '.join(missing))
        return SKIPPED
    os.makedirs(args.screenshots, exist_ok=True)

    tmp = tempfile.mkdtemp(prefix='board-test-')
    planner = board = None
    try:
        db = os.path.join(tmp, 'planner.db')
        planner = Planner(args.planner, db, demo=True)
        board = Board(chromium, driver, os.path.join(tmp, 'profile'))
        match, rubber = courts_view(board, planner, args.screenshots)
        print('ok: the Courts view shows the rubber on court; sizes at 1920 x 1080')
        other_views(board, planner, match, args.screenshots)
        print('ok: Today and Team match; no sideways scrolling at 390 px')
        seconds = live_update(board, planner, args.send_update, match, rubber)
        print('ok: a saved result on the open boards %.2f s after the save, no reload' % seconds)
        shown, back = stale_and_back(board, planner, args.screenshots)
        print('ok: stale sign %.2f s after the planner stopped, gone %.2f s after its return'
              % (shown, back))
        planner.stop()
        board.collect_logs()
        hostile_names(board, args.planner, tmp, db, match, rubber, args.screenshots)
        print('ok: hostile names shown as text, nothing ran')
        requests = network_and_console(board, ['http://127.0.0.1:'])
        print('ok: %d requests, all to 127.0.0.1; no policy violation or script error'
              % requests)
        return 0
    except Failure as e:
        print('FAILED: %s' % e)
        return 1
    finally:
        if board:
            board.quit()
        if planner:
            planner.stop()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
