// The Adapter part: the port, the check and what it said, the kind of adapter.
import { api, runAndWait } from './api.js';
import { attempt } from './problem.js';

export function setUpAdapter(state) {
  const port = document.getElementById('adapter-port');
  const status = document.getElementById('adapter-status');
  port.value = state.adapter.port;
  document.getElementById('adapter-kind').textContent = state.adapter.virtual
    ? `virtual adapter (memory file ${state.adapter.memoryFile}; it answers at port 378)`
    : 'the parallel port';
  document.getElementById('adapter-session').textContent = state.sessionFile;

  document.getElementById('adapter-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    await attempt(async () => {
      const answer = await api('POST', 'adapter', { port: port.value });
      port.value = answer.port;
      status.textContent = 'not checked yet';
    });
  });
  document.getElementById('adapter-check').addEventListener('click', async () => {
    status.textContent = 'checking…';
    await attempt(async () => {
      const run = await runAndWait('adapter/check');
      if (!run) { status.textContent = 'check cancelled'; return; }
      status.textContent = run.result.status + (run.result.portReason ? ` — ${run.result.portReason}` : '');
      status.className = run.result.ok ? 'ok' : 'bad';
    }, (error) => { status.textContent = error.message; });
  });
}
