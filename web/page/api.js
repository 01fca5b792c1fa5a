// The workbench API as the page uses it: every request carries the token that came in the
// page's address (#token=...), kept for this tab only.
const fromAddress = new URLSearchParams(location.hash.slice(1)).get('token');
if (fromAddress) {
  sessionStorage.setItem('zekucode-token', fromAddress);
  // Out of the address bar, so it is not copied along with the address.
  history.replaceState(null, '', location.pathname);
}
const token = sessionStorage.getItem('zekucode-token') || '';

export class ApiError extends Error {
  constructor(message, status, answer = null) {
    super(message);
    this.status = status;
    this.answer = answer; // the refusal's whole JSON body
  }
}

// One request; the JSON answer, or an ApiError with the server's message.
export async function api(method, path, body, contentType = 'application/json') {
  const headers = { 'X-Zekucode-Token': token };
  let payload;
  if (body !== undefined) {
    headers['Content-Type'] = contentType;
    payload = contentType === 'application/json' ? JSON.stringify(body) : body;
  }
  const response = await fetch('/api/v1/' + path, { method, headers, body: payload });
  const text = await response.text();
  let value = null;
  try { value = text ? JSON.parse(text) : null; } catch { value = null; }
  if (!response.ok) {
    throw new ApiError(value && value.error ? value.error : response.statusText, response.status, value);
  }
  return value;
}

// A change to a list that two tabs can change (codes, watch), made on the revision the page
// showed. When another change came first the program refuses it with 409 and the list as it
// is now: that is shown, and the change fails with notice, so the user makes it again there.
export async function whenListChanged(request, show, notice) {
  try {
    return await request;
  } catch (error) {
    if (error.status !== 409 || !error.answer || error.answer.revision === undefined) throw error;
    show(error.answer);
    throw new Error(notice);
  }
}

// A file the workbench hands out (a list as a file, a run's bytes): its bytes and the name
// its Content-Disposition gives, or an ApiError with the server's message.
export async function fetchFile(path) {
  const response = await fetch('/api/v1/' + path, { headers: { 'X-Zekucode-Token': token } });
  if (!response.ok) {
    let message = response.statusText;
    try { message = (await response.json()).error || message; } catch { /* not JSON */ }
    throw new ApiError(message, response.status);
  }
  const disposition = response.headers.get('Content-Disposition') || '';
  return { blob: await response.blob(), name: (/filename="([^"]+)"/.exec(disposition) || [])[1] };
}

// Hands bytes to the browser's download, under the name given.
export function offerDownload(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

const watchers = new Set();
// Called with every snapshot of a run the page waits for (progress, waiting for the port).
export function onRunProgress(listener) { watchers.add(listener); }

// Starts a run and waits for its end; its result, or an ApiError with its message. A cancelled
// run gives null.
export async function runAndWait(path, body, contentType) {
  let run = await api('POST', path, body, contentType);
  for (;;) {
    watchers.forEach((listener) => listener(run));
    if (run.state === 'done') return run;
    if (run.state === 'failed') throw new ApiError(run.error, 200);
    if (run.state === 'cancelled') return null;
    await new Promise((resolve) => setTimeout(resolve, 100));
    run = await api('GET', `runs/${run.id}`);
  }
}

export function hex(value, digits) {
  return (value >>> 0).toString(16).toUpperCase().padStart(digits, '0');
}
