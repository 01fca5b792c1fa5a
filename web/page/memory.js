// The Memory part: a hex view of a range, 16 bytes a row, with the bytes that changed since
// the last read marked; a clicked byte is written with read-back verify; download and upload.
import { fetchFile, offerDownload, runAndWait, hex } from './api.js';
import { attempt, showProblem } from './problem.js';
import { t } from './texts.js';

const view = document.getElementById('memory-view');
const addressField = document.getElementById('memory-address');
const lengthField = document.getElementById('memory-length');
let shown = null; // {address, bytes}
let timer = null;
let reading = false;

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

async function read() {
  if (reading) return;
  reading = true;
  await attempt(async () => {
    const run = await runAndWait('memory/read', { address: addressField.value, length: lengthField.value });
    if (!run) return;
    if (run.result.hex === undefined) throw new Error(t('memory.tooLarge'));
    render(parseInt(run.result.address, 16), bytesOf(run.result.hex));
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
