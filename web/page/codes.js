// The Codes part: a list of cheats from a file the user opens (our code files, or the lists
// import reads), each with its switch; edited here, kept by the program; applied once or
// every N seconds; saved as our code file or exported as a .cht.
import { api, fetchFile, offerDownload, runAndWait, whenListChanged } from './api.js';
import { attempt } from './problem.js';
import { onLanguageChange, t } from './texts.js';

const field = (id) => document.getElementById(id);
// The list as the program last answered it; its revision goes with every replacement.
let shown = { cheats: [], revision: 0 };
let cheats = [];
let repeatShown = null;

function cheatRow(cheat, index) {
  const row = document.createElement('div');
  row.className = 'cheat' + (cheat.enabled ? '' : ' off');
  const toggle = document.createElement('label');
  toggle.className = 'switch';
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.checked = cheat.enabled;
  box.disabled = Boolean(cheat.reason);
  if (cheat.reason) {
    box.title = cheat.reason;
    box.toggleAttribute('data-from-server', true);
  } else box.title = t(cheat.enabled ? 'codes.on' : 'codes.off');
  box.addEventListener('change', () => { cheat.enabled = box.checked; send(); });
  toggle.append(box, t(cheat.enabled ? 'codes.on' : 'codes.off'));
  const name = document.createElement('input');
  name.className = 'name';
  name.value = cheat.group ? `${cheat.group} / ${cheat.name}` : cheat.name;
  name.addEventListener('change', () => { cheat.name = name.value; cheat.group = ''; send(); });
  const remove = document.createElement('button');
  remove.type = 'button';
  remove.textContent = t('codes.remove');
  remove.addEventListener('click', () => { cheats.splice(index, 1); send(); });
  const lines = document.createElement('textarea');
  lines.value = cheat.lines.join('\n');
  lines.rows = Math.max(1, cheat.lines.length);
  lines.spellcheck = false;
  lines.addEventListener('change', () => {
    cheat.lines = lines.value.split(/\r?\n/).map((l) => l.trim()).filter((l) => l);
    send();
  });
  row.append(toggle, name, remove, lines);
  if (cheat.reason) {
    const reason = document.createElement('p');
    reason.className = 'reason';
    reason.textContent = t('codes.cannotRun', { reason: cheat.reason });
    row.append(reason);
  }
  return row;
}

function render(list) {
  shown = list;
  // A working copy: an edit goes to the program and comes back as the new list.
  cheats = list.cheats.map((cheat) => ({ ...cheat }));
  field('codes-list').replaceChildren(...cheats.map(cheatRow));
  const on = cheats.filter((c) => c.enabled).length;
  const leftOut = list.leftOut ? list.leftOut.length : 0;
  field('codes-summary').textContent = cheats.length
    ? t(leftOut ? 'codes.summaryLeftOut' : 'codes.summary',
      { name: list.name, format: list.format, count: cheats.length, on, leftOut })
    : t('codes.none');
  field('codes-note').textContent = '';
  showRepeat(list.repeat);
}

function showRepeat(repeat) {
  if (!repeat) return;
  repeatShown = repeat;
  field('codes-repeat').checked = repeat.every > 0;
  field('codes-restore').checked = repeat.restoreOnSwitchOff;
  field('codes-whole-blocks').checked = repeat.wholeBlocks;
  field('codes-repeat-status').textContent = repeat.every > 0
    ? t(repeat.lastResult ? 'codes.repeatingLast' : 'codes.repeating',
      { count: repeat.applied, result: repeat.lastResult })
    : '';
}

function forSending(cheat) {
  return { name: cheat.name, group: cheat.group || '', enabled: cheat.enabled, lines: cheat.lines };
}

// The edited list replaces the program's, made on the revision shown; when another tab
// changed it first, its list as it is now is shown and the edit is to be made again.
function send() {
  return attempt(async () => {
    const list = await whenListChanged(
      api('POST', 'codes', { revision: shown.revision, cheats: cheats.map(forSending) }),
      render, t('codes.changedElsewhere'));
    render(list);
    // A switch-off's restore is a run of its own; it shows in the progress line like any.
    if (list.restoreRun) field('codes-repeat-status').textContent += `, ${t('codes.restoring')}`;
  }, () => render(shown));
}

// Adds one cheat to the program's list as it is then, whatever another tab did to it
// meanwhile (the Search tab's "Make code" too).
export async function addCheat(cheat) {
  render(await api('POST', 'codes/add', { cheat: forSending(cheat) }));
}

function download(format, fallbackName) {
  return attempt(async () => {
    const file = await fetchFile(`codes/file?format=${format}`);
    offerDownload(file.blob, file.name || fallbackName);
  });
}

export async function setUpCodes() {
  field('codes-open').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) return;
    await attempt(async () => {
      const list = await api('POST', `codes/open?name=${encodeURIComponent(file.name)}`,
        await file.arrayBuffer(), 'application/octet-stream');
      render(list);
      // The import's own sentence about the list, in the server's words.
      field('codes-note').textContent = ` — ${list.summary}`;
    });
  });
  field('codes-add').addEventListener('click', () => attempt(() =>
    addCheat({ name: t('codes.newCheat'), group: '', enabled: false, lines: [] })));
  field('codes-apply').addEventListener('click', () => attempt(async () => {
    const run = await runAndWait('codes/apply');
    // In whole blocks the result counts blocks; byte-exact, the bytes read and written.
    if (run) {
      field('codes-repeat-status').textContent =
        t('blocks' in run.result ? 'codes.applied' : 'codes.appliedExact', run.result);
    }
  }));
  field('codes-repeat').addEventListener('change', (event) => attempt(async () => {
    showRepeat(await api('POST', 'codes/repeat',
      { every: event.target.checked ? field('codes-every').value : null }));
  }, () => { event.target.checked = false; }));
  field('codes-restore').addEventListener('change', (event) => attempt(async () => {
    showRepeat(await api('POST', 'codes/restore', { restore: event.target.checked }));
  }, () => { event.target.checked = !event.target.checked; }));
  field('codes-whole-blocks').addEventListener('change', (event) => attempt(async () => {
    showRepeat(await api('POST', 'codes/whole-blocks', { wholeBlocks: event.target.checked }));
  }, () => { event.target.checked = !event.target.checked; }));
  field('codes-save').addEventListener('click', () => download('code', 'codes.cod'));
  field('codes-export-retroarch').addEventListener('click', () => download('retroarch', 'codes.cht'));
  field('codes-export-duckstation').addEventListener('click', () => download('duckstation', 'codes.cht'));
  render(await api('GET', 'codes'));
  onLanguageChange(() => {
    const note = field('codes-note').textContent;
    render(shown);
    field('codes-note').textContent = note;
    showRepeat(repeatShown);
  });
  // The repeat's count and last result, while it goes.
  setInterval(async () => {
    if (!field('codes').hidden && field('codes-repeat').checked) {
      try { showRepeat((await api('GET', 'codes')).repeat); } catch { /* shown elsewhere */ }
    }
  }, 1000);
}
