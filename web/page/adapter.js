// The Adapter part: the port, the check and what it said, the kind of adapter.
import { api, runAndWait } from './api.js';
import { attempt } from './problem.js';
import { onLanguageChange, t } from './texts.js';

// The status line holds either the page's own words (a key) or the check's answer, which is
// the server's and stays as it came.
function showStatus(element, key, answer) {
  element.textContent = key ? t(key) : answer;
  element.toggleAttribute('data-from-server', !key);
  element.dataset.key = key || '';
}

export function setUpAdapter(state) {
  const port = document.getElementById('adapter-port');
  const status = document.getElementById('adapter-status');
  const kind = document.getElementById('adapter-kind');
  const showKind = () => {
    kind.textContent = state.adapter.virtual
      ? t('adapter.virtual', { file: state.adapter.memoryFile }) : t('adapter.parallel');
  };
  port.value = state.adapter.port;
  showKind();
  showStatus(status, 'adapter.notChecked');
  document.getElementById('adapter-session').textContent = state.sessionFile;
  onLanguageChange(() => {
    showKind();
    if (status.dataset.key) showStatus(status, status.dataset.key);
  });

  document.getElementById('adapter-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    await attempt(async () => {
      const answer = await api('POST', 'adapter', { port: port.value });
      port.value = answer.port;
      showStatus(status, 'adapter.notChecked');
    });
  });
  document.getElementById('adapter-check').addEventListener('click', async () => {
    showStatus(status, 'adapter.checking');
    status.className = '';
    await attempt(async () => {
      const run = await runAndWait('adapter/check');
      if (!run) { showStatus(status, 'adapter.checkCancelled'); return; }
      showStatus(status, null, run.result.status + (run.result.portReason ? ` — ${run.result.portReason}` : ''));
      status.className = run.result.ok ? 'ok' : 'bad';
    }, (error) => showStatus(status, null, error.message));
  });
}
