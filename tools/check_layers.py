#!/usr/bin/env python3
"""Fails when a file of a layer includes a file of a higher layer, or when two topic folders of one
layer include each other (directly or round a longer loop). Prints every offending include.

Run from anywhere; exits 0 when the tree keeps both rules."""
import collections
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# What each layer may include besides itself. The kit is the widget kit: it knows nothing of Tamsel.
ALLOWED = {
    "core": set(),
    "kit": set(),
    "comm": {"core"},
    "runtime": {"core", "comm", "kit"},
    "widgets": {"core", "comm", "runtime", "kit"},
    "designer": {"core", "comm", "runtime", "kit", "widgets"},
    "studio": {"core", "comm", "runtime", "kit", "widgets", "designer"},
    "player": {"core", "comm", "runtime", "kit", "widgets"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def sources(layer):
    folder = ROOT / layer
    if not folder.is_dir():
        return []
    return sorted(p for p in folder.rglob("*") if p.suffix in (".h", ".cpp") and p.is_file())


def includes(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    return INCLUDE.findall(text)


def topic_of(relative):
    """The topic folder of a path inside a layer, or None for files at the layer's root."""
    parts = pathlib.PurePosixPath(relative).parts
    return parts[1] if len(parts) > 2 else None


def cycles(graph):
    """Strongly connected components with more than one node (Tarjan, iterative)."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    result.append(sorted(component))
    return result


def main():
    problems = []
    for layer, allowed in ALLOWED.items():
        folder_edges = collections.defaultdict(list)
        for path in sources(layer):
            relative = path.relative_to(ROOT).as_posix()
            for included in includes(path):
                target_layer = included.split("/", 1)[0]
                if target_layer in ALLOWED and target_layer != layer and target_layer not in allowed:
                    problems.append(f"{relative}: includes \"{included}\" of the higher layer {target_layer}/")
                if target_layer == layer:
                    source_topic, target_topic = topic_of(relative), topic_of(included)
                    if source_topic and target_topic and source_topic != target_topic:
                        folder_edges[(source_topic, target_topic)].append(f"{relative} -> {included}")
        graph = collections.defaultdict(set)
        for source_topic, target_topic in folder_edges:
            graph[source_topic].add(target_topic)
            graph.setdefault(target_topic, set())
        for component in cycles(graph):
            members = set(component)
            problems.append(f"{layer}/: topic folders include each other: {', '.join(component)}")
            for (source_topic, target_topic), edges in sorted(folder_edges.items()):
                if source_topic in members and target_topic in members:
                    for edge in edges:
                        problems.append(f"    {edge}")
    for line in problems:
        print(line, file=sys.stderr)
    if problems:
        print("check_layers: the layer rules are broken (see above)", file=sys.stderr)
        return 1
    print("check_layers: every include keeps to its layer; no topic folders include each other")
    return 0


if __name__ == "__main__":
    sys.exit(main())
