// The problem line under the header and the one way an action reports through it. A leaf:
// every part imports it, it imports nothing, so no part needs the frame (app.js).
const line = document.getElementById('problem');

// Shows what went wrong (an Error's message, or a text), or clears the line for null.
export function showProblem(error) {
  line.textContent = error ? String(error.message || error) : '';
  line.hidden = !error;
}

// Runs one action of the user's: its failure goes to the problem line, its success clears
// it. undo, when given, puts the control that started the action back as it was. Gives the
// action's result, or undefined when it failed.
export async function attempt(action, undo) {
  try {
    const result = await action();
    showProblem(null);
    return result;
  } catch (error) {
    showProblem(error);
    if (undo) undo(error);
    return undefined;
  }
}
