#!/usr/bin/env python3
"""The page's modules as the browser loads them: every import names a page file that the build
embeds, every embedded file is reached, and no module imports itself back through others (a
circle works only while the functions it passes are hoisted, and breaks on the first `const`).

usage: page_modules_test.py PAGE_DIR WEB_CMAKELISTS
"""
import os
import re
import sys

# `import ... from './x.js'`, `import './x.js'` and `import('./x.js')`.
IMPORT = re.compile(r"""\bimport\b\s*(?:\(\s*|[^'"();]*?\bfrom\s*|)['"]\./([^'"]+)['"]""")
SCRIPT = re.compile(r"""<script[^>]*\bsrc=["']/([^"']+)["']""")
STYLE = re.compile(r"""<link[^>]*\bhref=["']/([^"']+\.css)["']""")


def imports_of(text):
    return IMPORT.findall(text)


def find_circle(graph):
    """A list of modules that import each other round to the first, or None."""
    state = {}  # module -> 'open' while on the walk's path, 'done' after

    def walk(module, path):
        state[module] = "open"
        path.append(module)
        for target in graph.get(module, ()):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                circle = walk(target, path)
                if circle:
                    return circle
        path.pop()
        state[module] = "done"
        return None

    for module in sorted(graph):
        if module not in state:
            circle = walk(module, [])
            if circle:
                return circle
    return None


def check_finder():
    """The finder on small graphs, so a pass below means something."""
    cases = [
        ({"a": ["b"], "b": []}, False),
        ({"a": ["b", "c"], "b": ["c"], "c": []}, False),  # a diamond is no circle
        ({"a": ["a"]}, True),
        ({"a": ["b"], "b": ["a"]}, True),
        ({"app": ["x", "y"], "x": ["z"], "y": ["z"], "z": ["y"]}, True),
    ]
    for graph, has_circle in cases:
        found = find_circle(graph)
        if bool(found) != has_circle:
            sys.exit(f"FAILED: the circle finder says {found} for {graph}")
    parsed = imports_of("import { a } from './a.js';\nimport './b.js';\n"
                        "const c = await import('./c.js');\n// imports nothing from './d'\n")
    if parsed != ["a.js", "b.js", "c.js"]:
        sys.exit(f"FAILED: the import reader read {parsed}")


def embedded_files(cmakelists):
    text = open(cmakelists, encoding="utf-8").read()
    block = re.search(r"set\(ZEKUCODE_PAGE_FILES\s+([^)]*)\)", text)
    if not block:
        sys.exit(f"FAILED: no ZEKUCODE_PAGE_FILES in {cmakelists}")
    return set(block.group(1).split())


def main():
    page_dir, cmakelists = sys.argv[1], sys.argv[2]
    check_finder()
    embedded = embedded_files(cmakelists)
    problems = []
    graph = {}
    for name in sorted(embedded):
        path = os.path.join(page_dir, name)
        if not os.path.exists(path):
            problems.append(f"{name} is embedded but not in {page_dir}")
            continue
        if name.endswith(".js"):
            graph[name] = imports_of(open(path, encoding="utf-8").read())
    for name in sorted(os.listdir(page_dir)):
        if name not in embedded:
            problems.append(f"{name} is in {page_dir} but not embedded")
    for module, targets in sorted(graph.items()):
        for target in targets:
            if target not in embedded:
                problems.append(f"{module} imports {target}, which is not embedded")
    index = open(os.path.join(page_dir, "index.html"), encoding="utf-8").read()
    reached = set(["index.html"] + SCRIPT.findall(index) + STYLE.findall(index))
    to_visit = list(SCRIPT.findall(index))
    while to_visit:
        module = to_visit.pop()
        for target in graph.get(module, ()):
            if target not in reached:
                reached.add(target)
                to_visit.append(target)
    for name in sorted(embedded - reached):
        problems.append(f"{name} is embedded but nothing loads it")
    circle = find_circle(graph)
    if circle:
        problems.append("import circle: " + " -> ".join(circle))
    if problems:
        print("FAILED:\n  " + "\n  ".join(problems))
        sys.exit(1)
    print(f"{len(graph)} modules, {sum(map(len, graph.values()))} imports, no circle")


main()
