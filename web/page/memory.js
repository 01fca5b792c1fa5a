// The Memory part: a hex view of a range, 16 bytes a row, with the bytes that changed since
// the last read marked; a clicked byte is written with read-back verify; download and upload.
// The same range as code: the program's listing of what the read got, a branch's or jump's
// target a link that shows that address, the delay slot after one marked.
import { api, fetchFile, offerDownload, runAndWait, hex } from './api.js';
import { attempt, showProblem } from './problem.js';
import { onLanguageChange, t } from './texts.js';

const view = document.getElementById('memory-view');
const codeView = document.getElementById('memory-code');
const addressField = document.getElementById('memory-address');
const lengthField = document.getElementById('memory-length');
let shown = null; // {address, bytes}
let timer = null;
let reading = false;
let asCode = false;
let goingTo = null; // a target to show once the listing is drawn

function bytesOf(hexText) {
  const bytes = new Uint8Array(hexText.length / 2);
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hexText.substr(i * 2, 2), 16);
  return bytes;
}

function render(address, bytes) {
  const before = shown && shown.address === address && shown.bytes.length === bytes.length ? shown.bytes : null;
  const lines = [];
  view.textContent = '';
  for (let row = 0; row < bytes.length; row += 16) {
    const line = document.createElement('div');
    const label = document.createElement('span');
    label.className = 'address';
    label.textContent = hex(address + row, 8) + '  ';
    line.append(label);
    for (let i = row; i < Math.min(row + 16, bytes.length); i++) {
      const cell = document.createElement('span');
      cell.className = 'byte' + (before && before[i] !== bytes[i] ? ' changed' : '');
      cell.dataset.offset = i;
      cell.textContent = hex(bytes[i], 2);
      line.append(cell, i % 16 === 7 ? '  ' : ' ');
    }
    lines.push(line);
  }
  view.append(...lines);
  shown = { address, bytes };
}

// One listing line: disasm's text, its target (0x800101f8) a link.
function codeLine(line) {
  const element = document.createElement('div');
  element.className = 'line' + (line.delaySlot ? ' slot' : '');
  element.dataset.address = line.address;
  if (line.delaySlot) element.title = t('memory.delaySlot');
  const spelled = line.target ? `0x${line.target.toLowerCase()}` : null;
  const at = spelled ? line.text.indexOf(spelled) : -1;
  if (at < 0) {
    element.textContent = line.text;
    return element;
  }
  const link = document.createElement('button');
  link.type = 'button';
  link.className = 'target';
  link.dataset.target = line.target;
  link.title = t('memory.showTarget', { address: line.target });
  link.textContent = spelled;
  element.append(line.text.slice(0, at), link, line.text.slice(at + spelled.length));
  return element;
}

function markLine(address) {
  for (const line of codeView.querySelectorAll('.current')) line.classList.remove('current');
  const line = codeView.querySelector(`[data-address="${address}"]`);
  if (!line) return;
  line.classList.add('current');
  line.scrollIntoView({ block: 'center' });
}

async function renderCode() {
  if (!shown) { codeView.textContent = ''; return; }
  const listing = await api('GET', `memory/code?address=${hex(shown.address, 8)}&length=${hex(shown.bytes.length, 1)}`);
  codeView.replaceChildren(...listing.lines.map(codeLine));
  if (goingTo) markLine(goingTo);
  goingTo = null;
}

// Hex or code; the code is listed anew from the read the view shows.
function showAs(code) {
  asCode = code;
  view.hidden = code;
  codeView.hidden = !code;
  document.getElementById('memory-as-hex').classList.toggle('active', !code);
  document.getElementById('memory-as-code').classList.toggle('active', code);
  const hint = document.getElementById('memory-hint');
  hint.dataset.text = code ? 'memory.codeHint' : 'memory.hint';
  hint.textContent = t(hint.dataset.text);
  if (code) return attempt(renderCode);
  return undefined;
}

// A target inside the range shown is marked there; another is read, the length kept.
function goTo(target) {
  const offset = parseInt(target, 16) - (shown ? shown.address : 0);
  if (shown && offset >= 0 && offset < shown.bytes.length) { markLine(target); return; }
  addressField.value = target;
  goingTo = target;
  shown = null;
  read();
}

async function read() {
  if (reading) return;
  reading = true;
  await attempt(async () => {
    const run = await runAndWait('memory/read', { address: addressField.value, length: lengthField.value });
    if (!run) return;
    if (run.result.hex === undefined) throw new Error(t('memory.tooLarge'));
    render(parseInt(run.result.address, 16), bytesOf(run.result.hex));
    if (asCode) await renderCode();
  }, stopAuto);
  reading = false;
}

function stopAuto() {
  clearInterval(timer);
  timer = null;
  document.getElementById('memory-auto').checked = false;
}

function edit(cell) {
  const offset = Number(cell.dataset.offset);
  const input = document.createElement('input');
  input.value = cell.textContent;
  input.maxLength = 2;
  cell.textContent = '';
  cell.append(input);
  input.focus();
  input.select();
  let finished = false;
  const done = async (write) => {
    // Taking the field away blurs it, which must not end the edit a second time.
    if (finished) return;
    finished = true;
    input.remove();
    cell.textContent = hex(shown.bytes[offset], 2);
    if (!write) return;
    if (!/^[0-9a-fA-F]{1,2}$/.test(input.value)) { showProblem(new Error(t('memory.notHexByte', { text: input.value }))); return; }
    if (await attempt(() => runAndWait('memory/write',
      { address: hex(shown.address + offset, 8), bytes: input.value.padStart(2, '0') }))) await read();
  };
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') done(true);
    if (event.key === 'Escape') done(false);
  });
  input.addEventListener('blur', () => done(false));
}

function download() {
  return attempt(async () => {
    const run = await runAndWait('memory/read', { address: addressField.value, length: lengthField.value });
    if (!run) return;
    const file = await fetchFile(`runs/${run.id}/data`);
    offerDownload(file.blob, `memory-${run.result.address}-${hex(run.result.length, 1)}.bin`);
  });
}

async function upload(file) {
  const bytes = await file.arrayBuffer();
  const path = `memory/upload?address=${encodeURIComponent(addressField.value)}`;
  if (await attempt(() => runAndWait(path, bytes, 'application/octet-stream'))) await read();
}

export function setUpMemory() {
  document.getElementById('memory-as-hex').addEventListener('click', () => showAs(false));
  document.getElementById('memory-as-code').addEventListener('click', () => showAs(true));
  codeView.addEventListener('click', (event) => {
    const link = event.target.closest('.target');
    if (link) goTo(link.dataset.target);
  });
  // The listing's titles are in the page's language.
  onLanguageChange(() => { if (asCode) showAs(true); });
  document.getElementById('memory-form').addEventListener('submit', (event) => { event.preventDefault(); shown = null; read(); });
  view.addEventListener('click', (event) => {
    const cell = event.target.closest('.byte');
    if (cell && shown && !cell.querySelector('input')) edit(cell);
  });
  document.getElementById('memory-auto').addEventListener('change', (event) => {
    clearInterval(timer);
    timer = null;
    if (!event.target.checked) return;
    const seconds = Number(document.getElementById('memory-every').value);
    if (!(seconds >= 0.05)) { showProblem(new Error(t('memory.badPeriod'))); stopAuto(); return; }
    timer = setInterval(read, seconds * 1000);
    read();
  });
  document.getElementById('memory-download').addEventListener('click', download);
  document.getElementById('memory-upload').addEventListener('change', (event) => {
    if (event.target.files[0]) upload(event.target.files[0]);
    event.target.value = '';
  });
}
