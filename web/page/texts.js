// The page's language: English or Japanese, the user's choice on this browser if there is
// one, else the first of the browser's languages the page has. The fixed texts of
// index.html carry their key in data-text (data-title, data-aria-label for attributes);
// the parts ask t() for theirs and draw themselves anew when the language changes.
import en from './texts_en.js';
import ja from './texts_ja.js';

export const tables = { en, ja };
const storageKey = 'zekucode-language';

// The page's language for a browser that prefers these languages (navigator.languages).
export function languageFor(preferred) {
  for (const tag of preferred || []) {
    const primary = String(tag).toLowerCase().split('-')[0];
    if (Object.hasOwn(tables, primary)) return primary;
  }
  return 'en';
}

function chosen() {
  const stored = localStorage.getItem(storageKey);
  return Object.hasOwn(tables, stored) ? stored : languageFor(navigator.languages);
}

let current = chosen();
const listeners = [];

export function language() { return current; }

// The text for key in the page's language, with {name} filled from values; an entry with
// one/other forms picks by values.count.
export function t(key, values = {}) {
  let text = tables[current][key] ?? tables.en[key];
  if (text === undefined) throw new Error(`no text for ${key}`);
  if (typeof text === 'object') {
    text = text[new Intl.PluralRules(current).select(values.count)] ?? text.other;
  }
  return text.replace(/\{(\w+)\}/g, (whole, name) => (name in values ? String(values[name]) : whole));
}

// Puts the fixed texts of the page (or of one element's subtree) in the page's language.
export function applyTexts(root = document) {
  for (const element of root.querySelectorAll('[data-text]')) element.textContent = t(element.dataset.text);
  for (const element of root.querySelectorAll('[data-title]')) element.title = t(element.dataset.title);
  for (const element of root.querySelectorAll('[data-aria-label]')) {
    element.setAttribute('aria-label', t(element.dataset.ariaLabel));
  }
  document.documentElement.lang = current;
}

// Called after every change of language, to draw what t() gave before anew.
export function onLanguageChange(listener) { listeners.push(listener); }

// The user's choice, kept for this browser.
export function setLanguage(name) {
  if (!Object.hasOwn(tables, name)) return;
  localStorage.setItem(storageKey, name);
  current = name;
  applyTexts();
  listeners.forEach((listener) => listener());
}
