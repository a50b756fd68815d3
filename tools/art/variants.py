"""Switching the named layers of a painting on and off.

A switchable layer is a group written as <g id="NAME" display="inline"> or
display="none"; a variant is the same text with some of those flipped.
"""
import re


def layer_names(svg):
    return re.findall(r'<g id="([\w-]+)" display="(?:inline|none)"', svg)


def variant(svg, show=(), hide=()):
    for name in list(show) + list(hide):
        if name not in layer_names(svg):
            raise KeyError("no switchable layer " + name)
    def flip(match):
        name = match.group(1)
        if name in show:
            return '<g id="%s" display="inline"' % name
        if name in hide:
            return '<g id="%s" display="none"' % name
        return match.group(0)
    return re.sub(r'<g id="([\w-]+)" display="(?:inline|none)"', flip, svg)
