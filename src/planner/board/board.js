// The live board: one page whose view comes from the address, kept current
// by polling the planner once a second. Every piece of league text goes in
// through textContent, never as markup, so a name can never become a tag.
'use strict';

(() => {
  const POLL_MS = 1000;
  // A board is stale once no answer came for this long; with a one-second
  // poll that shows within five seconds of the planner going away.
  const STALE_MS = 3000;
  // A request the planner does not answer must not hold up the next poll.
  const FETCH_TIMEOUT_MS = 2500;
  const WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
  const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov',
    'Dec'];

  const state = {
    route: null,
    // Bumped on every change of view, so an answer for the previous view is dropped.
    generation: 0,
    etag: null,
    lastGood: 0,
    lastGoodAt: null,
    pollTimer: 0,
    rotateTimer: 0,
    rotateSeconds: 0,
    // The location the rotation's courts view keeps showing.
    rotateLocation: '',
  };

  // ---- small DOM helpers ------------------------------------------------

  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className)
      e.className = className;
    if (text !== undefined && text !== null)
      e.textContent = String(text);
    return e;
  }

  function link(href, className, text) {
    const a = el('a', className, text);
    a.href = href;
    return a;
  }

  // Flag files are named by the planner's country code; anything else is
  // not asked for at all.
  function flag(country) {
    const code = String(country || '').toUpperCase();
    if (!/^[A-Z0-9]{1,8}$/.test(code))
      return null;
    const img = el('img', 'flag');
    img.alt = code;
    img.title = code;
    img.decoding = 'async';
    img.addEventListener('error', () => img.classList.add('flag-missing'));
    img.src = '/flags/' + code + '.svg';
    return img;
  }

  // A name with its flag in front.
  function named(className, who) {
    const span = el('span', className);
    const f = flag(who && who.country);
    if (f)
      span.append(f);
    span.append(el('span', 'name', who ? who.name : ''));
    return span;
  }

  // ---- times ------------------------------------------------------------

  function two(n) {
    return String(n).padStart(2, '0');
  }

  function clockText(d) {
    return two(d.getHours()) + ':' + two(d.getMinutes()) + ':' + two(d.getSeconds());
  }

  // "2026-12-13T14:30:00", the tournament's local time, as a local Date.
  function parseLocal(text) {
    const m = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2}))?)?/.exec(text || '');
    if (!m)
      return null;
    return new Date(+m[1], +m[2] - 1, +m[3], +(m[4] || 0), +(m[5] || 0), +(m[6] || 0));
  }

  function hourMinute(text) {
    const d = parseLocal(text);
    return d ? two(d.getHours()) + ':' + two(d.getMinutes()) : '';
  }

  function dayText(dateText) {
    const d = parseLocal(dateText);
    if (!d)
      return dateText || '';
    return WEEKDAYS[d.getDay()] + ' ' + d.getDate() + ' ' + MONTHS[d.getMonth()] + ' ' +
        d.getFullYear();
  }

  // Time on court: "12 min" for the first hour, then "1:05".
  function onCourtText(startText, now) {
    const start = parseLocal(startText);
    if (!start)
      return '';
    const minutes = Math.floor((now - start) / 60000);
    if (minutes < 0)
      return '';
    if (minutes < 60)
      return minutes + ' min';
    return Math.floor(minutes / 60) + ':' + two(minutes % 60);
  }

  function refreshTimesOnCourt() {
    const now = new Date();
    for (const e of document.querySelectorAll('[data-start]'))
      e.textContent = onCourtText(e.dataset.start, now);
  }

  // ---- routes -----------------------------------------------------------

  // The view and the planner address it reads, from the page's address.
  function currentRoute() {
    const path = location.pathname.replace(/\/+$/, '') || '/';
    const query = new URLSearchParams(location.search);
    if (path === '/' || path === '/courts') {
      const loc = query.get('location');
      const id = loc && /^\d+$/.test(loc) ? loc : '';
      return {view: 'courts', location: id, api: '/api/courts' + (id ? '?location=' + id : '')};
    }
    if (path === '/today') {
      const date = query.get('date');
      const d = date && /^\d{4}-\d{2}-\d{2}$/.test(date) ? date : '';
      return {view: 'today', date: d, api: '/api/today' + (d ? '?date=' + d : '')};
    }
    const match = /^\/match\/(\d+)$/.exec(path);
    if (match)
      return {view: 'match', id: match[1], api: '/api/match/' + match[1]};
    return {view: 'unknown', api: null};
  }

  function rotationSeconds() {
    const r = new URLSearchParams(location.search).get('rotate');
    const n = r && /^\d+$/.test(r) ? parseInt(r, 10) : 0;
    return n > 0 ? Math.max(5, n) : 0;
  }

  function isBoardLink(a) {
    if (!a || a.origin !== location.origin || a.target)
      return false;
    return a.pathname === '/' || a.pathname === '/courts' || a.pathname === '/today' ||
        /^\/match\/\d+$/.test(a.pathname);
  }

  // A rotation replaces the address and keeps the view on screen until the
  // next one has arrived, so a wall screen never flashes an empty page.
  function go(href, rotating) {
    if (rotating)
      history.replaceState(null, '', href);
    else
      history.pushState(null, '', href);
    start(rotating);
  }

  // ---- polling ----------------------------------------------------------

  function markGood() {
    state.lastGood = Date.now();
    state.lastGoodAt = new Date();
    showStale();
  }

  function showStale() {
    const banner = document.getElementById('stale');
    const stale = Date.now() - state.lastGood >= STALE_MS;
    if (stale) {
      banner.textContent = 'Connection to the planner lost' +
          (state.lastGoodAt ? ' \u2014 last update ' + clockText(state.lastGoodAt) : '');
    }
    banner.hidden = !stale;
    document.body.classList.toggle('is-stale', stale);
  }

  function schedule(generation) {
    if (generation !== state.generation)
      return;
    clearTimeout(state.pollTimer);
    state.pollTimer = setTimeout(() => poll(generation), POLL_MS);
  }

  async function poll(generation) {
    const route = state.route;
    if (!route.api)
      return;
    const controller = new AbortController();
    const timeout = setTimeout(() => controller.abort(), FETCH_TIMEOUT_MS);
    try {
      const headers = {Accept: 'application/json'};
      if (state.etag)
        headers['If-None-Match'] = state.etag;
      const res = await fetch(route.api, {
        headers,
        cache: 'no-store',
        credentials: 'omit',
        signal: controller.signal,
      });
      if (generation !== state.generation)
        return;
      if (res.status === 304) {
        markGood();
      } else if (res.ok) {
        const data = await res.json();
        if (generation !== state.generation)
          return;
        state.etag = res.headers.get('ETag');
        markGood();
        render(route, data);
      } else if (res.status === 404) {
        // The planner answered: the team match is not (or no longer) there.
        state.etag = null;
        markGood();
        renderMissing();
      }
    } catch (e) {
      // Refused, reset or timed out: the stale sign tells the people watching.
    } finally {
      clearTimeout(timeout);
      schedule(generation);
    }
  }

  // The address says whether the board rotates: a link followed by hand
  // ends the rotation (its address has no "rotate"), going back resumes it.
  function syncRotation() {
    const seconds = rotationSeconds();
    if (seconds === state.rotateSeconds)
      return;
    clearInterval(state.rotateTimer);
    state.rotateSeconds = seconds;
    state.rotateTimer = seconds ? setInterval(rotate, seconds * 1000) : 0;
  }

  function start(keepView) {
    syncRotation();
    state.route = currentRoute();
    state.generation += 1;
    state.etag = null;
    clearTimeout(state.pollTimer);
    for (const a of document.querySelectorAll('.views a'))
      a.classList.toggle('current', a.dataset.view === state.route.view);
    document.body.dataset.view = state.route.view;
    const view = document.getElementById('view');
    if (!state.route.api) {
      renderUnknown();
      return;
    }
    if (keepView !== true)
      view.replaceChildren(el('p', 'loading', 'Loading\u2026'));
    poll(state.generation);
  }

  // The optional rotation: courts and today in turn, every N seconds.
  function rotate() {
    const seconds = rotationSeconds();
    const query = new URLSearchParams();
    const next = state.route.view === 'courts' ? '/today' : '/courts';
    if (next === '/courts' && state.rotateLocation)
      query.set('location', state.rotateLocation);
    query.set('rotate', String(seconds));
    go(next + '?' + query.toString(), true);
  }

  // ---- rendering --------------------------------------------------------

  function setTournament(data) {
    const name = data && data.tournament ? data.tournament : 'Live board';
    document.getElementById('tournament').textContent = name;
    document.title = name;
  }

  function render(route, data) {
    setTournament(data);
    const view = document.getElementById('view');
    if (route.view === 'courts')
      view.replaceChildren(...courtsView(data, route));
    else if (route.view === 'today')
      view.replaceChildren(...todayView(data));
    else if (route.view === 'match')
      view.replaceChildren(...matchView(data));
    refreshTimesOnCourt();
  }

  function renderMissing() {
    document.getElementById('view').replaceChildren(
        el('p', 'notice', 'This team match is not on the board.'));
  }

  function renderUnknown() {
    const p = el('p', 'notice', 'There is no such page. ');
    p.append(link('/courts', '', 'Courts'), ' \u00b7 ', link('/today', '', 'Today'));
    document.getElementById('view').replaceChildren(p);
  }

  // Set scores, each set a column; a finished set's winner stands out.
  function setCells(sets, side, liveLast) {
    const cells = el('span', 'sets');
    (sets || []).forEach((s, i) => {
      const mine = s[side], theirs = s[1 - side];
      let cls = 'set';
      if (liveLast && i === sets.length - 1)
        cls += ' set-live';
      else if (mine > theirs)
        cls += ' set-won';
      else
        cls += ' set-lost';
      cells.append(el('span', cls, mine));
    });
    return cells;
  }

  function players(list, className) {
    const box = el('span', className || 'players');
    for (const p of list || [])
      box.append(named('player', p));
    return box;
  }

  function teamScore(score, className) {
    const s = score || [0, 0];
    const box = el('span', className || 'tie-score');
    box.append(el('span', 'digits', s[0]), el('span', 'dash', '\u2013'),
        el('span', 'digits', s[1]));
    return box;
  }

  function courtsView(data, route) {
    const parts = [];
    const locations = data.locations || [];
    if (locations.length > 1 || route.location) {
      const filter = el('nav', 'filter');
      filter.setAttribute('aria-label', 'Locations');
      const all = link('/courts', route.location ? '' : 'current', 'All');
      filter.append(all);
      for (const l of locations) {
        filter.append(link('/courts?location=' + encodeURIComponent(l.id),
            String(l.id) === route.location ? 'current' : '', l.name));
      }
      parts.push(filter);
    }
    // Courts grouped by location, in the planner's order.
    const groups = [];
    const byId = new Map();
    for (const c of data.courts || []) {
      const key = c.location ? String(c.location.id) : '';
      if (!byId.has(key)) {
        const g = {name: c.location ? c.location.name : '', courts: []};
        byId.set(key, g);
        groups.push(g);
      }
      byId.get(key).courts.push(c);
    }
    if (!groups.length)
      parts.push(el('p', 'notice', 'No courts.'));
    for (const g of groups) {
      const section = el('section', 'location');
      if (g.name)
        section.append(el('h2', 'location-name', g.name));
      const grid = el('div', 'courts');
      for (const c of g.courts)
        grid.append(c.match ? busyTile(c) : freeTile(c));
      section.append(grid);
      parts.push(section);
    }
    return parts;
  }

  function freeTile(court) {
    const tile = el('div', 'tile free');
    tile.append(el('span', 'court', court.name), el('span', 'free-word', 'free'));
    return tile;
  }

  function busyTile(court) {
    const m = court.match;
    const r = m.rubber || {};
    const tile = link('/match/' + encodeURIComponent(m.id), 'tile busy');
    const head = el('div', 'tile-head');
    head.append(el('span', 'court', court.name));
    head.append(el('span', 'rubber-type', r.type || ''));
    if (m.draw)
      head.append(el('span', 'draw', m.draw));
    const time = el('span', 'on-court');
    if (r.startTime)
      time.dataset.start = r.startTime;
    head.append(time);
    tile.append(head);

    const tie = el('div', 'tie');
    tie.append(named('team team1', m.team1), teamScore(m.score), named('team team2', m.team2));
    tile.append(tie);

    const sets = r.sets || [];
    for (const side of [0, 1]) {
      const row = el('div', 'side side' + (side + 1));
      row.append(players(side === 0 ? r.team1 : r.team2), setCells(sets, side, !r.winner));
      tile.append(row);
    }
    return tile;
  }

  function stateLabel(m) {
    if (m.state === 'oncourt')
      return m.court ? 'On court \u00b7 ' + m.court : 'On court';
    if (m.state === 'finished')
      return 'Finished';
    return 'Scheduled';
  }

  function teamCell(m, side) {
    const cls = 'team team' + side + (m.winner === side ? ' winner' : '');
    return named(cls, side === 1 ? m.team1 : m.team2);
  }

  function todayView(data) {
    const parts = [];
    const days = data.days || [];
    const head = el('div', 'day-head');
    head.append(el('h2', 'day', dayText(data.date)));
    if (days.length > 1) {
      const nav = el('nav', 'filter days');
      nav.setAttribute('aria-label', 'Days');
      for (const d of days) {
        const a = link('/today?date=' + encodeURIComponent(d), d === data.date ? 'current' : '',
            dayText(d));
        nav.append(a);
      }
      head.append(nav);
    }
    parts.push(head);
    const list = el('div', 'matches');
    for (const m of data.matches || []) {
      const row = link('/match/' + encodeURIComponent(m.id), 'match-row state-' + m.state);
      row.append(el('span', 'time', hourMinute(m.time)));
      row.append(teamCell(m, 1));
      row.append(m.state === 'scheduled' ? el('span', 'tie-score vs', 'vs') :
          teamScore(m.score));
      row.append(teamCell(m, 2));
      const info = el('span', 'info');
      info.append(el('span', 'state', stateLabel(m)),
          el('span', 'where', [m.draw, m.location].filter(Boolean).join(' \u00b7 ')));
      row.append(info);
      list.append(row);
    }
    if (!(data.matches || []).length)
      list.append(el('p', 'notice', 'No team matches on this day.'));
    parts.push(list);
    return parts;
  }

  function matchView(data) {
    const m = data.match || {};
    const parts = [];
    const head = el('section', 'match-head state-' + m.state);
    const meta = el('div', 'match-meta');
    meta.append(el('span', 'state', stateLabel(m)),
        el('span', 'where',
            [m.draw, hourMinute(m.time) && dayText(m.time) + ' ' + hourMinute(m.time),
              m.location].filter(Boolean).join(' \u00b7 ')));
    head.append(meta);
    const tie = el('div', 'tie big');
    tie.append(teamCell(m, 1), teamScore(m.score), teamCell(m, 2));
    head.append(tie);
    parts.push(head);

    const list = el('div', 'rubbers');
    for (const r of m.rubbers || []) {
      const onCourt = !!r.court && !r.winner;
      const row = el('div', 'rubber' + (onCourt ? ' live' : '') + (r.winner ? ' done' : ''));
      const label = el('span', 'rubber-label');
      label.append(el('span', 'rubber-type', r.type || String(r.order || '')));
      if (onCourt) {
        label.append(el('span', 'rubber-court', r.court));
        const time = el('span', 'on-court');
        if (r.startTime)
          time.dataset.start = r.startTime;
        label.append(time);
      }
      row.append(label);
      row.append(players(r.team1, 'players side1' + (r.winner === 1 ? ' winner' : '')));
      const sets = el('span', 'rubber-sets');
      (r.sets || []).forEach((s, i) => {
        const live = onCourt && i === r.sets.length - 1;
        const pair = el('span', 'pair' + (live ? ' set-live' : ''));
        pair.append(el('span', s[0] > s[1] && !live ? 'set-won' : '', s[0]),
            el('span', 'dash', '\u2013'), el('span', s[1] > s[0] && !live ? 'set-won' : '', s[1]));
        sets.append(pair);
      });
      row.append(sets);
      row.append(players(r.team2, 'players side2' + (r.winner === 2 ? ' winner' : '')));
      list.append(row);
    }
    parts.push(list);
    return parts;
  }

  // ---- start ------------------------------------------------------------

  function tickClock() {
    document.getElementById('clock').textContent = clockText(new Date()).slice(0, 5);
  }

  document.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.ctrlKey ||
        event.shiftKey || event.altKey)
      return;
    const a = event.target.closest('a');
    if (!isBoardLink(a))
      return;
    event.preventDefault();
    go(a.pathname + a.search, false);
  });
  window.addEventListener('popstate', () => start(false));

  state.lastGood = Date.now();
  tickClock();
  setInterval(tickClock, 1000);
  setInterval(refreshTimesOnCourt, 1000);
  setInterval(showStale, 250);
  state.rotateLocation = currentRoute().location || '';
  start();
})();
