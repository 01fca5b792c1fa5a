// "Who writes this?": the loads and stores of the game's code that reach a value, found by the
// program's scan of all of memory (the search session's first scan, the last full read, or a
// full read made for it, with the run bar's progress and cancel). Each hit with the
// instructions before it; a load or store gets "Make NOP code", which adds the patch to Codes.
import { runAndWait } from './api.js';
import { attempt } from './problem.js';
import { onLanguageChange, t } from './texts.js';
import { addCheat } from './codes.js';

const field = (id) => document.getElementById(id);
let asked = null; // {address, size} of the panel
let shown = null; // the last xref run's result
let scanning = false;

function instructionText(reference) {
  return `${reference.address}  ${reference.word}  ${reference.instruction}`;
}

// What the hit does to the value, in the page's words.
function detail(reference) {
  if (reference.kind !== 'base') {
    return t('whowrites.access', { count: reference.bytes, address: reference.effectiveAddress });
  }
  const below = parseInt(asked.address, 16) - parseInt(reference.effectiveAddress, 16);
  return below > 0
    ? t('whowrites.baseBelow', { address: reference.effectiveAddress, below })
    : t('whowrites.baseAt', { address: reference.effectiveAddress });
}

function nopButton(reference) {
  const make = document.createElement('button');
  make.type = 'button';
  make.className = 'make-nop';
  make.textContent = t('whowrites.makeNop');
  make.addEventListener('click', () => attempt(async () => {
    await addCheat({ name: reference.nop.name, group: '', enabled: true, lines: reference.nop.lines });
    make.textContent = t('whowrites.madeNop');
    make.disabled = true;
  }));
  return make;
}

function hitBlock(reference) {
  const block = document.createElement('div');
  block.className = `hit ${reference.kind}`;
  block.dataset.address = reference.address;
  const head = document.createElement('div');
  head.className = 'hit-head';
  const badge = document.createElement('span');
  badge.className = 'badge';
  badge.textContent = t(`whowrites.kind.${reference.kind}`);
  const what = document.createElement('span');
  what.textContent = detail(reference);
  head.append(badge, what);
  if (reference.nop) head.append(nopButton(reference));
  const code = document.createElement('pre');
  code.className = 'code';
  for (const line of reference.context) {
    const before = document.createElement('div');
    before.className = 'before';
    before.textContent = line;
    code.append(before);
  }
  const own = document.createElement('div');
  own.className = 'own' + (reference.delaySlot ? ' slot' : '');
  own.textContent = instructionText(reference);
  if (reference.delaySlot) own.title = t('memory.delaySlot');
  code.append(own);
  block.append(head, code);
  return block;
}

function render() {
  field('whowrites').hidden = !asked;
  if (!asked) return;
  field('whowrites-title').textContent = t('whowrites.title', asked);
  const hits = field('whowrites-hits');
  hits.textContent = '';
  if (!shown) {
    field('whowrites-source').textContent = scanning ? t('whowrites.scanning') : '';
    return;
  }
  const count = shown.references.length;
  const gp = shown.gp ? t('whowrites.gp', { value: shown.gp.value, count: shown.gp.timesSet }) : t('whowrites.noGp');
  field('whowrites-source').textContent = t('whowrites.summary',
    { source: t(`whowrites.source.${shown.source}`), count: t('whowrites.count', { count }), gp });
  if (count === 0) {
    const none = document.createElement('p');
    none.className = 'summary';
    none.textContent = t('whowrites.none');
    hits.append(none);
  }
  hits.append(...shown.references.map(hitBlock));
}

async function scan(readAgain) {
  if (scanning) return;
  scanning = true;
  shown = null;
  render();
  await attempt(async () => {
    const run = await runAndWait('memory/xref', { address: asked.address, size: asked.size, read: readAgain });
    if (run) shown = run.result;
  });
  scanning = false;
  render();
}

// Opens the panel for the value of `size` bits ("16", or a watch entry's "16s") at `address`.
export function whoWrites(address, size) {
  asked = { address, size: String(size).replace('s', '') };
  const scanned = scan(false);
  field('whowrites').scrollIntoView({ block: 'nearest' });
  return scanned;
}

export function setUpWhoWrites() {
  field('whowrites-again').addEventListener('click', () => { if (asked) scan(true); });
  field('whowrites-close').addEventListener('click', () => { asked = null; shown = null; render(); });
  onLanguageChange(render);
}
