// The Codes part: a list of cheats from a file the user opens (our code files, or the lists
// import reads), each with its switch; edited here, kept by the program; applied once or
// every N seconds; saved as our code file or exported as a .cht.
import { api, fetchFile, offerDownload, runAndWait } from './api.js';
import { attempt } from './problem.js';

const field = (id) => document.getElementById(id);
let cheats = [];

function render(list) {
  cheats = list.cheats;
  const box = field('codes-list');
  box.textContent = '';
  cheats.forEach((cheat, index) => {
    const row = document.createElement('div');
    row.className = 'cheat' + (cheat.enabled ? '' : ' off');
    const toggle = document.createElement('label');
    toggle.className = 'switch';
    const box2 = document.createElement('input');
    box2.type = 'checkbox';
    box2.checked = cheat.enabled;
    box2.disabled = Boolean(cheat.reason);
    box2.title = cheat.reason || (cheat.enabled ? 'on' : 'off');
    box2.addEventListener('change', () => { cheat.enabled = box2.checked; send(); });
    toggle.append(box2, cheat.enabled ? 'on' : 'off');
    const name = document.createElement('input');
    name.className = 'name';
    name.value = cheat.group ? `${cheat.group} / ${cheat.name}` : cheat.name;
    name.addEventListener('change', () => { cheat.name = name.value; cheat.group = ''; send(); });
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Remove';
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
      reason.textContent = `cannot run here: ${cheat.reason}`;
      row.append(reason);
    }
    box.append(row);
  });
  const on = cheats.filter((c) => c.enabled).length;
  field('codes-summary').textContent = cheats.length
    ? `${list.name} (${list.format}): ${cheats.length} cheats, ${on} on` +
      (list.leftOut && list.leftOut.length ? `; ${list.leftOut.length} left out` : '')
    : 'No list yet: open a file, or add a cheat.';
  showRepeat(list.repeat);
}

function showRepeat(repeat) {
  if (!repeat) return;
  field('codes-repeat').checked = repeat.every > 0;
  field('codes-restore').checked = repeat.restoreOnSwitchOff;
  field('codes-repeat-status').textContent = repeat.every > 0
    ? `applied ${repeat.applied} times` + (repeat.lastResult ? `, last: ${repeat.lastResult}` : '')
    : '';
}

function send() {
  return attempt(async () => {
    const list = await api('POST', 'codes', {
      cheats: cheats.map((c) => ({ name: c.name, group: c.group || '', enabled: c.enabled, lines: c.lines })),
    });
    render(list);
    // A switch-off's restore is a run of its own; it shows in the progress line like any.
    if (list.restoreRun) field('codes-repeat-status').textContent += ', putting back a switched-off cheat\'s bytes';
  });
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
      field('codes-summary').textContent += ` — ${list.summary}`;
    });
  });
  field('codes-add').addEventListener('click', () => {
    cheats.push({ name: 'new cheat', group: '', enabled: false, lines: [] });
    send();
  });
  field('codes-apply').addEventListener('click', async () => {
    await attempt(async () => {
      const run = await runAndWait('codes/apply');
      if (run) field('codes-repeat-status').textContent =
        `applied: ${run.result.records} records, ${run.result.blocks} blocks`;
    });
  });
  field('codes-repeat').addEventListener('change', async (event) => {
    await attempt(async () => {
      showRepeat(await api('POST', 'codes/repeat',
        { every: event.target.checked ? field('codes-every').value : null }));
    }, () => { event.target.checked = false; });
  });
  field('codes-restore').addEventListener('change', async (event) => {
    await attempt(async () => {
      showRepeat(await api('POST', 'codes/restore', { restore: event.target.checked }));
    }, () => { event.target.checked = !event.target.checked; });
  });
  field('codes-save').addEventListener('click', () => download('code', 'codes.cod'));
  field('codes-export-retroarch').addEventListener('click', () => download('retroarch', 'codes.cht'));
  field('codes-export-duckstation').addEventListener('click', () => download('duckstation', 'codes.cht'));
  render(await api('GET', 'codes'));
  document.addEventListener('zekucode-codes-changed', async () => render(await api('GET', 'codes')));
  // The repeat's count and last result, while it goes.
  setInterval(async () => {
    if (!field('codes').hidden && field('codes-repeat').checked) {
      try { showRepeat((await api('GET', 'codes')).repeat); } catch { /* shown elsewhere */ }
    }
  }, 1000);
}
