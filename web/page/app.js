// The page's frame: the five parts' tabs, the run bar with its cancel, and the problem line.
import { api, onRunProgress } from './api.js';
import { setUpAdapter } from './adapter.js';
import { setUpSearch } from './search.js';
import { setUpMemory } from './memory.js';
import { setUpCodes } from './codes.js';
import { setUpWatch } from './watch.js';

function showPart(name) {
  for (const button of document.querySelectorAll('#parts button')) {
    button.classList.toggle('active', button.dataset.part === name);
  }
  for (const part of document.querySelectorAll('.part')) part.hidden = part.id !== name;
  location.hash = name;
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
    run && run.waitingForPort ? 'in use by another program — waiting' : busy ? 'in use by this page' : 'free';
  if (!busy) { shownRun = null; return; }
  shownRun = run;
  let text = `${run.kind}: `;
  if (run.waitingForPort) text += 'in use by another program';
  else if (run.blocksTotal) {
    text += `${run.blocksDone}/${run.blocksTotal} blocks`;
    if (run.secondsLeft > 0) text += `, ${run.secondsLeft.toFixed(1)} s left`;
  } else text += run.state;
  document.getElementById('run-text').textContent = text;
  const progress = document.getElementById('run-bar');
  progress.max = run.blocksTotal || 1;
  progress.value = run.blocksDone;
}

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
if (document.getElementById(first)?.classList.contains('part')) showPart(first);
showRun(state.run);
