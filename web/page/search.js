// The Search part: new, next and undo on the session file the CLI uses too, and the candidates
// as a table a page at a time, sortable by address and value, values refreshed while few are left.
import { api, runAndWait } from './api.js';
import { attempt } from './problem.js';
import { onLanguageChange, t } from './texts.js';
import { addCheat } from './codes.js';
import { addWatchEntry } from './watch.js';
import { whoWrites } from './whowrites.js';

const pageSize = 100;
let start = 0;
let order = 'address';
let total = 0;
let live = null;
let lastStep = null; // {blocks, seconds} of the last step, for the summary
let sizeText = '8';

const field = (id) => document.getElementById(id);

function describe(summary) {
  const kind = t(summary.signed ? 'search.kindSigned' : 'search.kind', { size: summary.size });
  field('search-summary').textContent = t(lastStep ? 'search.summaryStep' : 'search.summary', {
    count: summary.candidates,
    kind,
    steps: t('search.steps', { count: summary.steps }),
    undoable: summary.undoable,
    step: lastStep && t('search.lastStep', lastStep),
  });
}

async function showTable() {
  let summary;
  try { summary = await api('GET', 'search'); } catch (error) { summary = { error }; }
  const summaryLine = field('search-summary');
  summaryLine.toggleAttribute('data-from-server', Boolean(summary.error));
  if (!summary.exists) {
    summaryLine.textContent = summary.error ? summary.error.message : t('search.nothing');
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
    ? t('search.page', { first: start + 1, last: Math.min(start + pageSize, total), total })
    : t('search.noneLeft');
  for (const button of document.querySelectorAll('#search-table th button')) {
    button.classList.toggle('sorted', order.replace('-', '') === button.dataset.sort);
  }
}

function button(key, action) {
  const element = document.createElement('button');
  element.type = 'button';
  element.textContent = t(key);
  element.addEventListener('click', () => attempt(action));
  return element;
}

// "Watch" adds the candidate to the Watch tab; "Make code" the codes that write the value
// typed (the current one to begin with) to the Codes tab, as a cheat named after the address;
// "Who writes this?" the instructions that reach it.
function makeCodeControls(row) {
  const box = document.createElement('span');
  const value = document.createElement('input');
  value.size = 8;
  value.value = row.current;
  value.title = t('search.codeValue');
  const make = button('search.makeCode', async () => {
    const codes = await api('GET', `search/codes?address=${row.address}&value=${encodeURIComponent(value.value)}`);
    await addCheat({ name: `${row.address} = ${value.value}`, group: '', enabled: true, lines: codes.lines });
    make.textContent = t('search.madeCode');
  });
  const watch = button('search.watch', async () => {
    await addWatchEntry({ address: row.address, size: sizeText, name: row.address, frozen: null });
    watch.textContent = t('search.watched');
  });
  const writers = button('search.whoWrites', () => whoWrites(row.address, sizeText));
  writers.className = 'who-writes';
  box.append(watch, ' ', value, ' ', make, ' ', writers);
  return box;
}

async function step(path, body) {
  await attempt(async () => {
    const began = performance.now();
    const run = await runAndWait(path, body);
    if (!run) return;
    const seconds = ((performance.now() - began) / 1000).toFixed(2);
    lastStep = run.result.blocksRead !== undefined ? { blocks: run.result.blocksRead, seconds } : null;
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
  for (const header of document.querySelectorAll('#search-table th button')) {
    header.addEventListener('click', () => {
      order = order === header.dataset.sort ? '-' + header.dataset.sort : header.dataset.sort;
      start = 0;
      showTable();
    });
  }
  field('search-live').addEventListener('change', (event) => {
    clearInterval(live);
    if (event.target.checked) live = setInterval(refreshValues, 2000);
  });
  onLanguageChange(showTable);
  showTable();
}
