"""The greeting that the message rocket spells out, one burst at a time.

Bursts 1 and 2 say the same thing in two ways and name no year, so the words
stay true in any year; the show still leaves one of them out in 2005 and 2006.
"""
from font import face_for
from pixels import Canvas

# (lines, colours): each line in one colour, a word never split into colours, so
# its sparks add up in one hue and do not meet another colour's halo in white.
# Sparks in one colour overlap into that colour, so no word is white: white is
# the sparkle of the punctuation of a one-line phrase.
MESSAGE = [
    (["LOOK UP!"], "Y"),
    (["THE NEW YEAR", "IS NEAR"], "CO"),
    (["HELLO,", "NEW YEAR!"], "CY"),
    (["THE OLD"], "Y"),
    (["YEAR"], "C"),
    (["SAYS"], "M"),
    (["GOODBYE"], "Y"),
    (["A NEW"], "G"),
    (["ONE"], "Y"),
    (["BEGINS"], "O"),
    (["SO RAISE"], "C"),
    (["A GLASS"], "Y"),
    (["AND"], "M"),
    (["MAKE A"], "M"),
    (["WISH"], "Y"),
    (["FOR"], "C"),
    (["PEACE"], "B"),
    (["HEALTH"], "G"),
    (["LAUGHTER"], "Y"),
    (["AND LOVE"], "R"),
    (["WARM"], "O"),
    (["HOMES"], "R"),
    (["GOOD"], "C"),
    (["FRIENDS"], "G"),
    (["MAY ALL"], "M"),
    (["YOUR"], "B"),
    (["DREAMS"], "C"),
    (["TAKE"], "Y"),
    (["FLIGHT"], "O"),
    (["LIKE"], "G"),
    (["THESE"], "Y"),
    (["ROCKETS"], "R"),
    (["AND"], "G"),
    (["SHINE"], "Y"),
    (["ALL YEAR"], "O"),
    (["HAPPY"], "R"),
    (["NEW"], "G"),
    (["YEAR"], "C"),
    (["TO YOU!"], "M"),
    (["CHEERS!"], "Y"),
]
PUNCTUATION = "!,.?"


def message_pattern(n):
    lines, colours = MESSAGE[n]
    face = face_for(lines)
    width = max(face.text_width(t) for t in lines)
    rows = [face.text_rows(t) for t in lines]
    height = sum(b - a for a, b in rows) + (len(lines) - 1) * face.line
    canvas = Canvas(width, height)
    y = 0
    for k, text in enumerate(lines):
        x = (width - face.text_width(text)) // 2
        colour = colours[k]
        if len(lines) == 1:
            pick = (lambda i, t=text, c=colour: "W" if t[i] in PUNCTUATION else c)
        else:
            pick = (lambda i, c=colour: c)
        top, bottom = rows[k]
        face.draw_text(canvas, text, x, y - top, pick)
        y += bottom - top + face.line
    return canvas
