// The page's frame: the five parts' tabs, the run bar with its cancel, the language switch.
import { api, onRunProgress } from './api.js';
import { applyTexts, language, onLanguageChange, setLanguage, t } from './texts.js';
import { setUpAdapter } from './adapter.js';
import { setUpSearch } from './search.js';
import { setUpMemory } from './memory.js';
import { setUpCodes } from './codes.js';
import { setUpWatch } from './watch.js';
import { setUpWhoWrites } from './whowrites.js';

function showPart(name) {
  for (const button of document.querySelectorAll('#parts button')) {
    button.classList.toggle('active', button.dataset.part === name);
  }
  for (const part of document.querySelectorAll('.part')) part.hidden = part.id !== name;
  location.hash = name;
}

// What a run is doing, in a few words: how far it is, or that it waits for the port.
function progressOf(run) {
  if (run.waitingForPort) return t('run.waiting');
  if (run.blocksTotal) {
    const values = { done: run.blocksDone, total: run.blocksTotal, seconds: run.secondsLeft.toFixed(1) };
    return t(run.secondsLeft > 0 ? 'run.blocksLeft' : 'run.blocks', values);
  }
  return t(`run.state.${run.state}`);
}

let shownRun = null;
// Runs seen ended: an answer about one of them that was on its way meanwhile is stale.
const ended = new Set();
function showRun(run) {
  const bar = document.getElementById('run');
  const busy = run && (run.state === 'running' || run.state === 'queued');
  if (run && !busy) ended.add(run.id);
  if (busy && ended.has(run.id)) return;
  bar.hidden = !busy;
  bar.classList.toggle('waiting', Boolean(run && run.waitingForPort));
  document.getElementById('adapter-busy').textContent =
    t(run && run.waitingForPort ? 'adapter.waiting' : busy ? 'adapter.ours' : 'adapter.free');
  if (!busy) { shownRun = null; return; }
  shownRun = run;
  document.getElementById('run-text').textContent =
    t('run.line', { kind: t(`run.kind.${run.kind}`), progress: progressOf(run) });
  const progress = document.getElementById('run-bar');
  progress.max = run.blocksTotal || 1;
  progress.value = run.blocksDone;
}

applyTexts();
const languageChoice = document.getElementById('language');
languageChoice.value = language();
languageChoice.addEventListener('change', () => setLanguage(languageChoice.value));
onLanguageChange(() => showRun(shownRun));

document.getElementById('run-cancel').addEventListener('click', async () => {
  if (shownRun) await api('POST', `runs/${shownRun.id}/cancel`);
});
for (const button of document.querySelectorAll('#parts button')) {
  button.addEventListener('click', () => showPart(button.dataset.part));
}
onRunProgress(showRun);

// A run another tab started shows here too.
setInterval(async () => {
  try { showRun(await api('GET', 'runs/current')); } catch { /* shown by the part that failed */ }
}, 1000);

const first = location.hash.slice(1);
const state = await api('GET', 'state');
setUpAdapter(state);
setUpSearch(state);
setUpMemory(state);
setUpCodes(state);
setUpWatch(state);
setUpWhoWrites();
if (document.getElementById(first)?.classList.contains('part')) showPart(first);
showRun(state.run);
