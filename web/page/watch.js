// The Watch part: watch-list entries kept by the program, their values refreshed every N
// seconds (a period reads only their blocks), a value set with read-back verify, an entry
// frozen (each period writes only the blocks where a frozen value does not hold), and a small
// plot of its recent values. Loaded and saved as a watch-list file.
import { api, fetchFile, offerDownload, runAndWait, whenListChanged, hex } from './api.js';
import { attempt, showProblem } from './problem.js';
import { onLanguageChange, t } from './texts.js';
import { whoWrites } from './whowrites.js';

const field = (id) => document.getElementById(id);
// The list as the program last answered it; its revision goes with every replacement.
let shown = { entries: [], revision: 0 };
let entries = [];
const svg = 'http://www.w3.org/2000/svg';

function plot(values) {
  const picture = document.createElementNS(svg, 'svg');
  picture.setAttribute('class', 'plot');
  picture.setAttribute('viewBox', '0 0 160 28');
  if (values.length > 1) {
    const low = Math.min(...values);
    const high = Math.max(...values);
    const span = high - low || 1;
    const line = document.createElementNS(svg, 'polyline');
    line.setAttribute('points', values.map((v, i) =>
      `${(i * 160 / (values.length - 1)).toFixed(1)},${(26 - (v - low) * 24 / span).toFixed(1)}`).join(' '));
    picture.append(line);
  }
  return picture;
}

// The value's bytes, little-endian, for a verified write: a negative one as its pattern.
function valueBytes(value, size) {
  const bytes = parseInt(size, 10) / 8;
  let pattern = BigInt.asUintN(bytes * 8, BigInt(value));
  let text = '';
  for (let i = 0; i < bytes; i++) {
    text += hex(Number(pattern & 0xFFn), 2);
    pattern >>= 8n;
  }
  return text;
}

const orDash = (value) => (value === null ? '—' : value);

function entryRow(body, entry, index) {
  const row = body.insertRow();
  row.dataset.address = entry.address;
  for (const text of [entry.name, entry.address, entry.size, orDash(entry.current), orDash(entry.hex)]) {
    row.insertCell().textContent = text;
  }
  // The name is the user's, shown as the program keeps it.
  row.cells[0].toggleAttribute('data-from-server', true);
  const set = document.createElement('input');
  set.size = 8;
  set.title = t('watch.setHint');
  set.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter') return;
    attempt(async () => {
      await runAndWait('memory/write', { address: entry.address, bytes: valueBytes(set.value, entry.size) });
      set.value = '';
      await readNow();
    });
  });
  row.insertCell().append(set);
  const freeze = document.createElement('input');
  freeze.type = 'checkbox';
  freeze.checked = entry.frozen !== null;
  freeze.title = entry.frozen !== null ? t('watch.heldAt', { value: entry.frozen }) : t('watch.hold');
  freeze.addEventListener('change', () => {
    entry.frozen = freeze.checked ? (set.value || entry.current) : null;
    if (freeze.checked && entry.frozen === null) {
      freeze.checked = false;
      showProblem(new Error(t('watch.readFirst')));
      return;
    }
    send();
  });
  row.insertCell().append(freeze, entry.frozen !== null ? ` ${entry.frozen}` : '');
  row.insertCell().append(plot(entry.values));
  const remove = document.createElement('button');
  remove.type = 'button';
  remove.textContent = t('watch.remove');
  remove.addEventListener('click', () => { entries.splice(index, 1); send(); });
  const writers = document.createElement('button');
  writers.type = 'button';
  writers.className = 'who-writes';
  writers.textContent = t('watch.whoWrites');
  writers.addEventListener('click', () => whoWrites(entry.address, entry.size));
  row.insertCell().append(remove, ' ', writers);
}

function showStatus(list) {
  field('watch-status').textContent = list.lastResult ? t('watch.lastRefresh', { result: list.lastResult }) : '';
}

function render(list) {
  shown = list;
  // A working copy: an edit goes to the program and comes back as the new list.
  entries = list.entries.map((entry) => ({ ...entry }));
  const body = field('watch-table').tBodies[0];
  body.textContent = '';
  entries.forEach((entry, index) => entryRow(body, entry, index));
  field('watch-auto').checked = list.every > 0;
  showStatus(list);
}

// The values of a period, in the rows as they are, so a value being typed in Set stays; a
// list whose entries changed (in another tab too) is drawn anew.
function update(list) {
  const rows = field('watch-table').tBodies[0].rows;
  const same = list.revision === shown.revision && rows.length === list.entries.length &&
    list.entries.every((e, i) => rows[i].dataset.address === e.address);
  if (!same) { render(list); return; }
  shown = list;
  list.entries.forEach((entry, i) => {
    entries[i].current = entry.current;
    entries[i].values = entry.values;
    rows[i].cells[3].textContent = orDash(entry.current);
    rows[i].cells[4].textContent = orDash(entry.hex);
    rows[i].cells[7].replaceChildren(plot(entry.values));
  });
  showStatus(list);
}

function forSending(entry) {
  return { address: entry.address, size: entry.size, name: entry.name,
    frozen: entry.frozen === null ? null : String(entry.frozen) };
}

// The edited entries replace the program's, made on the revision shown; when another tab
// changed them first, the list as it is now is shown and the edit is to be made again.
function send() {
  return attempt(async () => render(await whenListChanged(
    api('POST', 'watch', { revision: shown.revision, entries: entries.map(forSending) }),
    render, t('watch.changedElsewhere'))), () => render(shown));
}

async function readNow() {
  await runAndWait('watch/period');
  render(await api('GET', 'watch'));
}

// Adds one entry {address, size, name, frozen} to the program's list as it is then,
// whatever another tab did to it meanwhile (the Search tab's "Watch" too).
export async function addWatchEntry(entry) {
  render(await api('POST', 'watch/add', { entry: forSending(entry) }));
}

export async function setUpWatch() {
  field('watch-add').addEventListener('submit', (event) => {
    event.preventDefault();
    attempt(() => addWatchEntry({
      address: field('watch-address').value,
      size: field('watch-size').value + (field('watch-signed').checked ? 's' : ''),
      name: field('watch-name').value,
      frozen: null,
    }));
  });
  field('watch-now').addEventListener('click', () => attempt(readNow));
  field('watch-auto').addEventListener('change', (event) => attempt(async () => {
    render(await api('POST', 'watch/every', { every: event.target.checked ? field('watch-every').value : null }));
  }, () => { event.target.checked = false; }));
  field('watch-open').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) return;
    await attempt(async () => {
      render(await api('POST', `watch/open?name=${encodeURIComponent(file.name)}`, await file.text(), 'text/plain'));
    });
  });
  field('watch-save').addEventListener('click', () => attempt(async () => {
    offerDownload((await fetchFile('watch/file')).blob, 'zekucode.watch');
  }));
  onLanguageChange(() => render(shown));
  render(await api('GET', 'watch'));
  // The values while the refresh runs (only while the tab is shown); the rows stay, so a
  // value being typed in Set is not lost.
  setInterval(async () => {
    if (!field('watch').hidden && field('watch-auto').checked) {
      try { update(await api('GET', 'watch')); } catch { /* shown elsewhere */ }
    }
  }, 500);
}
