#!/usr/bin/env python3
"""Checks that the picture of the layers tells the truth.

usage: check-layers.py SOURCE_DIR [RENDERED_SVG]

The edges of docs/architecture/layers.dot must be exactly the links between the pictured
targets that the CMake files make (target_link_libraries), and the committed picture
docs/architecture/layers.svg must show the same nodes and edges as the .dot file (so it was
rendered again after the last change). With RENDERED_SVG, the freshly rendered picture is
compared as well. Exit status 0 when all agree, 1 with the differences listed.
"""
import pathlib
import re
import sys

NODE = re.compile(r'^\s*("?)([A-Za-z0-9_\-]+)\1\s*\[label=', re.M)
EDGE = re.compile(r'^\s*("?)([A-Za-z0-9_\-]+)\1\s*->\s*("?)([A-Za-z0-9_\-]+)\3\s*;', re.M)
LINK = re.compile(r'target_link_libraries\(\s*([A-Za-z0-9_\-]+)([^)]*)\)', re.S)
SVG_TITLE = re.compile(r'<title>(.*?)</title>')


def dot_graph(text):
    nodes = {m.group(2) for m in NODE.finditer(text)}
    edges = {(m.group(2), m.group(4)) for m in EDGE.finditer(text)}
    return nodes, edges


def cmake_edges(source, nodes):
    edges = set()
    for cmake in source.rglob('CMakeLists.txt'):
        if 'build' in cmake.relative_to(source).parts[:1]:
            continue
        text = re.sub(r'#[^\n]*', '', cmake.read_text(encoding='utf-8'))
        for m in LINK.finditer(text):
            user = m.group(1)
            if user not in nodes:
                continue
            for used in m.group(2).split():
                if used in nodes:
                    edges.add((user, used))
    return edges


def svg_graph(path):
    titles = [t.replace('&#45;', '-').replace('&gt;', '>')
              for t in SVG_TITLE.findall(path.read_text(encoding='utf-8'))]
    nodes = {t for t in titles if '->' not in t and t != 'layers'}
    edges = {tuple(t.split('->')) for t in titles if '->' in t}
    return nodes, edges


def compare(what, expected, actual, problems):
    for e in sorted(expected - actual):
        problems.append(f'{what}: missing {e}')
    for e in sorted(actual - expected):
        problems.append(f'{what}: not expected {e}')


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    source = pathlib.Path(sys.argv[1])
    folder = source / 'docs' / 'architecture'
    nodes, edges = dot_graph((folder / 'layers.dot').read_text(encoding='utf-8'))
    problems = []
    compare('layers.dot against the CMake links', cmake_edges(source, nodes), edges, problems)
    pictures = [folder / 'layers.svg'] + [pathlib.Path(p) for p in sys.argv[2:]]
    for svg in pictures:
        svg_nodes, svg_edges = svg_graph(svg)
        compare(f'{svg} nodes against layers.dot', nodes, svg_nodes, problems)
        compare(f'{svg} edges against layers.dot', edges, svg_edges, problems)
    for p in problems:
        print(p)
    if problems and not sys.argv[2:]:
        print('Render the picture again: dot -Tsvg docs/architecture/layers.dot '
              '-o docs/architecture/layers.svg')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
