"""The greeting that the message rocket spells out, one burst at a time.

Bursts 1 and 2 say the same thing in two ways and name no year, so the words
stay true in any year; the show still leaves one of them out in 2005 and 2006.
"""
from font import HEIGHT, LINE_GAP, draw_text, text_width
from pixels import Canvas

# (lines, colours): one line in one or two colours (letters alternate), or two
# lines with a colour each.
MESSAGE = [
    (["LOOK UP!"], "YO"),
    (["THE NEW YEAR", "IS NEAR"], "CW"),
    (["HELLO,", "NEW YEAR!"], "WY"),
    (["THE OLD"], "B"),
    (["YEAR"], "BC"),
    (["SAYS"], "M"),
    (["GOODBYE"], "MW"),
    (["A NEW"], "G"),
    (["ONE"], "GY"),
    (["BEGINS"], "Y"),
    (["SO RAISE"], "O"),
    (["A GLASS"], "OY"),
    (["AND"], "W"),
    (["MAKE"], "R"),
    (["A WISH"], "RM"),
    (["FOR"], "C"),
    (["PEACE"], "CB"),
    (["HEALTH"], "G"),
    (["LAUGHTER"], "YO"),
    (["AND LOVE"], "R"),
    (["WARM"], "O"),
    (["HOMES"], "OR"),
    (["GOOD"], "C"),
    (["FRIENDS"], "CG"),
    (["MAY ALL"], "M"),
    (["YOUR"], "MB"),
    (["DREAMS"], "B"),
    (["TAKE"], "W"),
    (["FLIGHT"], "WC"),
    (["LIKE"], "Y"),
    (["THESE"], "YG"),
    (["ROCKETS"], "R"),
    (["AND"], "G"),
    (["SHINE"], "YW"),
    (["ALL YEAR"], "O"),
    (["HAPPY"], "RY"),
    (["NEW"], "GC"),
    (["YEAR"], "MB"),
    (["TO YOU!"], "WO"),
    (["CHEERS!"], "YR"),
]


def message_pattern(n):
    lines, colours = MESSAGE[n]
    width = max(text_width(t) for t in lines)
    height = len(lines) * HEIGHT + (len(lines) - 1) * LINE_GAP
    canvas = Canvas(width, height)
    for k, text in enumerate(lines):
        x = (width - text_width(text)) // 2
        y = k * (HEIGHT + LINE_GAP)
        if len(lines) == 1:
            pick = (lambda i, t=text: colours[_letter_index(t, i) % len(colours)])
        else:
            pick = (lambda i, c=colours[k % len(colours)]: c)
        draw_text(canvas, text, x, y, pick)
    return canvas


def _letter_index(text, i):
    """Counts letters only, so a space does not break the colour alternation."""
    return sum(1 for ch in text[:i] if ch != " ")
