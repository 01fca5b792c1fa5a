// The Search part: new, next and undo on the session file the CLI uses too, and the candidates
// as a table a page at a time, sortable by address and value, values refreshed while few are left.
import { api, runAndWait } from './api.js';
import { attempt } from './problem.js';
import { addWatchEntry } from './watch.js';

const pageSize = 100;
let start = 0;
let order = 'address';
let total = 0;
let live = null;
let lastStep = '';
let sizeText = '8';

const field = (id) => document.getElementById(id);

function describe(summary) {
  const kind = `${summary.size}-bit${summary.signed ? ' signed' : ''}`;
  field('search-summary').textContent =
    `${summary.candidates} candidate${summary.candidates === 1 ? '' : 's'} (${kind}), ` +
    `${summary.steps} step${summary.steps === 1 ? '' : 's'}, ${summary.undoable} can be undone` +
    (lastStep ? ` — ${lastStep}` : '');
}

async function showTable() {
  let summary;
  try { summary = await api('GET', 'search'); } catch (error) { summary = { error }; }
  if (!summary.exists) {
    field('search-summary').textContent = summary.error ? summary.error.message : 'No search yet.';
    field('search-table').tBodies[0].textContent = '';
    field('search-page').textContent = '';
    total = 0;
    return;
  }
  describe(summary);
  sizeText = `${summary.size}${summary.signed ? 's' : ''}`;
  const page = await api('GET', `search/candidates?start=${start}&count=${pageSize}&order=${order}`);
  total = page.total;
  const body = field('search-table').tBodies[0];
  body.textContent = '';
  for (const row of page.rows) {
    const line = body.insertRow();
    line.dataset.address = row.address;
    for (const text of [row.address, row.first, row.current, row.hex]) line.insertCell().textContent = text;
    line.insertCell().append(makeCodeControls(row));
  }
  field('search-page').textContent = total
    ? `${start + 1}–${Math.min(start + pageSize, total)} of ${total}` : 'no candidates left';
  for (const button of document.querySelectorAll('#search-table th button')) {
    button.classList.toggle('sorted', order.replace('-', '') === button.dataset.sort);
  }
}

// "Make code": the codes that write the value typed (the current one to begin with), added
// to the Codes tab as a cheat named after the address.
function makeCodeControls(row) {
  const box = document.createElement('span');
  const value = document.createElement('input');
  value.size = 8;
  value.value = row.current;
  value.title = 'the value the code writes';
  const make = document.createElement('button');
  make.type = 'button';
  make.textContent = 'Make code';
  make.addEventListener('click', () => attempt(async () => {
      const codes = await api('GET', `search/codes?address=${row.address}&value=${encodeURIComponent(value.value)}`);
      const list = await api('GET', 'codes');
      list.cheats.push({ name: `${row.address} = ${value.value}`, group: '', enabled: true, lines: codes.lines });
      await api('POST', 'codes', { cheats: list.cheats });
      make.textContent = 'Added to Codes';
      document.dispatchEvent(new Event('zekucode-codes-changed'));
  }));
  const watch = document.createElement('button');
  watch.type = 'button';
  watch.textContent = 'Watch';
  watch.addEventListener('click', () => attempt(async () => {
    await addWatchEntry(row.address, sizeText, row.address);
    watch.textContent = 'Watched';
  }));
  box.append(watch, ' ', value, ' ', make);
  return box;
}

async function step(path, body) {
  await attempt(async () => {
    const began = performance.now();
    const run = await runAndWait(path, body);
    if (!run) return;
    const seconds = ((performance.now() - began) / 1000).toFixed(2);
    lastStep = run.result.blocksRead !== undefined
      ? `last step: ${run.result.blocksRead} blocks read, took ${seconds} s` : '';
    start = 0;
  });
  await showTable();
}

async function refreshValues() {
  if (total === 0 || total > 500) return;
  await attempt(async () => {
    const run = await runAndWait('search/refresh');
    if (!run) return;
    for (const line of field('search-table').tBodies[0].rows) {
      const value = run.result.values[line.dataset.address];
      if (value) { line.cells[2].textContent = value.current; line.cells[3].textContent = value.hex; }
    }
  }, () => { field('search-live').checked = false; clearInterval(live); });
}

export function setUpSearch() {
  field('search-new').addEventListener('submit', (event) => {
    event.preventDefault();
    const body = { size: field('search-size').value, signed: field('search-signed').checked };
    if (field('search-address').value || field('search-length').value) {
      body.address = field('search-address').value;
      body.length = field('search-length').value;
    }
    if (field('search-first').value) {
      body.test = field('search-first').value;
      body.value = field('search-first-value').value;
    }
    step('search/new', body);
  });
  field('search-next').addEventListener('submit', (event) => {
    event.preventDefault();
    const body = { test: field('search-test').value, vs: field('search-vs').value };
    if (field('search-value').value !== '') body.value = field('search-value').value;
    step('search/next', body);
  });
  field('search-undo').addEventListener('click', () => step('search/undo'));
  field('search-prev').addEventListener('click', () => { start = Math.max(0, start - pageSize); showTable(); });
  field('search-more').addEventListener('click', () => {
    if (start + pageSize < total) { start += pageSize; showTable(); }
  });
  for (const button of document.querySelectorAll('#search-table th button')) {
    button.addEventListener('click', () => {
      order = order === button.dataset.sort ? '-' + button.dataset.sort : button.dataset.sort;
      start = 0;
      showTable();
    });
  }
  field('search-live').addEventListener('change', (event) => {
    clearInterval(live);
    if (event.target.checked) live = setInterval(refreshValues, 2000);
  });
  showTable();
}
