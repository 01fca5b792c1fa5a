// The Watch part: watch-list entries kept by the program, their values refreshed every N
// seconds (a period reads only their blocks), a value set with read-back verify, an entry
// frozen (each period writes only the blocks where a frozen value does not hold), and a small
// plot of its recent values. Loaded and saved as a watch-list file.
import { api, fetchFile, offerDownload, runAndWait, hex } from './api.js';
import { attempt, showProblem } from './problem.js';

const field = (id) => document.getElementById(id);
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

function render(list) {
  entries = list.entries;
  const body = field('watch-table').tBodies[0];
  body.textContent = '';
  entries.forEach((entry, index) => {
    const row = body.insertRow();
    row.dataset.address = entry.address;
    for (const text of [entry.name, entry.address, entry.size,
      entry.current === null ? '—' : entry.current, entry.hex === null ? '—' : entry.hex]) {
      row.insertCell().textContent = text;
    }
    const set = document.createElement('input');
    set.size = 8;
    set.title = 'a value to write (decimal, or hex with 0x); Enter writes it';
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
    freeze.title = entry.frozen !== null ? `held at ${entry.frozen}` : 'hold the value it has now';
    freeze.addEventListener('change', () => {
      entry.frozen = freeze.checked ? (set.value || entry.current) : null;
      if (freeze.checked && entry.frozen === null) {
        freeze.checked = false;
        showProblem(new Error('read the value first, or type the value to hold in Set'));
        return;
      }
      send();
    });
    row.insertCell().append(freeze, entry.frozen !== null ? ` ${entry.frozen}` : '');
    row.insertCell().append(plot(entry.values));
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Remove';
    remove.addEventListener('click', () => { entries.splice(index, 1); send(); });
    row.insertCell().append(remove);
  });
  field('watch-auto').checked = list.every > 0;
  field('watch-status').textContent = list.lastResult ? `last refresh: ${list.lastResult}` : '';
}

function update(list) {
  const rows = field('watch-table').tBodies[0].rows;
  const same = rows.length === list.entries.length &&
    list.entries.every((e, i) => rows[i].dataset.address === e.address);
  if (!same) { render(list); return; }
  list.entries.forEach((entry, i) => {
    entries[i].current = entry.current;
    entries[i].values = entry.values;
    rows[i].cells[3].textContent = entry.current === null ? '—' : entry.current;
    rows[i].cells[4].textContent = entry.hex === null ? '—' : entry.hex;
    rows[i].cells[7].replaceChildren(plot(entry.values));
  });
  field('watch-status').textContent = list.lastResult ? `last refresh: ${list.lastResult}` : '';
}

function forSending() {
  return entries.map((e) => ({
    address: e.address, size: e.size, name: e.name, frozen: e.frozen === null ? null : String(e.frozen),
  }));
}

function send() {
  return attempt(async () => render(await api('POST', 'watch', { entries: forSending() })),
    async () => render(await api('GET', 'watch')));
}

async function readNow() {
  await runAndWait('watch/period');
  render(await api('GET', 'watch'));
}

// Adds an entry (from the Search tab's "Watch" too).
export async function addWatchEntry(address, size, name) {
  const list = await api('GET', 'watch');
  entries = list.entries;
  entries.push({ address, size, name, frozen: null, values: [], current: null, hex: null });
  render(await api('POST', 'watch', { entries: forSending() }));
}

export async function setUpWatch() {
  field('watch-add').addEventListener('submit', (event) => {
    event.preventDefault();
    attempt(() => addWatchEntry(field('watch-address').value,
      field('watch-size').value + (field('watch-signed').checked ? 's' : ''), field('watch-name').value));
  });
  field('watch-now').addEventListener('click', async () => {
    attempt(readNow);
  });
  field('watch-auto').addEventListener('change', async (event) => {
    await attempt(async () => {
      render(await api('POST', 'watch/every', { every: event.target.checked ? field('watch-every').value : null }));
    }, () => { event.target.checked = false; });
  });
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
  document.addEventListener('zekucode-watch-changed', async () => render(await api('GET', 'watch')));
  render(await api('GET', 'watch'));
  // The values while the refresh runs (only while the tab is shown); the rows stay, so a
  // value being typed in Set is not lost.
  setInterval(async () => {
    if (!field('watch').hidden && field('watch-auto').checked) {
      try { update(await api('GET', 'watch')); } catch { /* shown elsewhere */ }
    }
  }, 500);
}
