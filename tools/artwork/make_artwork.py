#!/usr/bin/python3
"""Draws the Corvane Plugins artwork: the page banner, the plug-in icon and the application icon set.

Usage: tools/artwork/make_artwork.py [repository root]

Needs only Pillow (Debian: python3-pil). Every random choice comes from a fixed seed, so running it
again gives the same pictures.
"""

import math
import random
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT_DIR = Path("/usr/share/fonts/truetype/dejavu")
GOLD = (214, 168, 74)
GOLD_LIGHT = (246, 214, 140)


def font(name, size):
    return ImageFont.truetype(str(FONT_DIR / name), size)


def grain(size, seed, strength):
    """Two L layers (lighten, darken) of film grain from a seeded source."""
    rng = random.Random(seed)
    w, h = size
    a = Image.frombytes("L", size, rng.randbytes(w * h))
    b = Image.frombytes("L", size, rng.randbytes(w * h))
    # The mean of two uniform layers is closer to film grain than either alone.
    noise = ImageChops.add(a, b, scale=2.0).filter(ImageFilter.GaussianBlur(0.6))
    light = noise.point(lambda v: max(0, v - 128) * strength / 64)
    dark = noise.point(lambda v: max(0, 128 - v) * strength / 64)
    return light, dark


def apply_grain(img, seed, strength):
    light, dark = grain(img.size, seed, strength)
    rgb = img.convert("RGB")
    rgb = ImageChops.add(rgb, Image.merge("RGB", (light, light, light)))
    rgb = ImageChops.subtract(rgb, Image.merge("RGB", (dark, dark, dark)))
    out = rgb.convert("RGBA")
    out.putalpha(img.getchannel("A"))
    return out


def glow(size, centre, radius, blur, colour, strength=1.0):
    """An RGB layer holding a blurred coloured disc, for screen blending."""
    mask = Image.new("L", size, 0)
    cx, cy = centre
    ImageDraw.Draw(mask).ellipse((cx - radius, cy - radius, cx + radius, cy + radius), fill=int(255 * strength))
    if blur:
        mask = mask.filter(ImageFilter.GaussianBlur(blur))
    layer = Image.new("RGB", size, colour)
    return Image.merge("RGB", [ImageChops.multiply(ch, mask) for ch in layer.split()])


# ------------------------------------------------------------------------------------------------
# Banner: 1000 x 100, "CORVANE" over a gold halftone glow of concentric rings.


def banner():
    scale = 3
    w, h = 1000 * scale, 100 * scale
    cx, cy = w / 2, h / 2
    img = Image.new("RGB", (w, h), (0, 0, 0))

    # A faint warm haze behind the halftone.
    haze = Image.new("L", (w, h), 0)
    ImageDraw.Draw(haze).ellipse((cx - 300 * scale, cy - 40 * scale, cx + 300 * scale, cy + 40 * scale), fill=34)
    haze = haze.filter(ImageFilter.GaussianBlur(40 * scale))
    img = ImageChops.screen(img, Image.merge("RGB", [ImageChops.multiply(ch, haze) for ch in Image.new("RGB", (w, h), GOLD).split()]))

    # Halftone dots: their size follows an elliptical glow crossed by concentric rings.
    dots = Image.new("L", (w, h), 0)
    draw = ImageDraw.Draw(dots)
    step = 6 * scale
    ring_period = 15.0
    for row, y in enumerate(range(step // 2, h, step)):
        offset = step / 2 if row % 2 else 0
        x = step / 2 + offset
        while x < w:
            dx = (x - cx) / scale / 4.2  # the glow is wide and flat, like the banner
            dy = (y - cy) / scale
            r = math.hypot(dx, dy)
            envelope = math.exp(-((r / 62.0) ** 2))
            rings = (0.5 + 0.5 * math.cos(2 * math.pi * r / ring_period)) ** 2
            level = envelope * (0.12 + 0.88 * rings)
            radius = level * step * 0.5
            if radius > 0.3 * scale:
                draw.ellipse((x - radius, y - radius, x + radius, y + radius), fill=int(120 + 135 * envelope))
            x += step
    gold = Image.new("RGB", (w, h), GOLD)
    # Dots near the centre turn lighter.
    centre_tint = Image.new("L", (w, h), 0)
    ImageDraw.Draw(centre_tint).ellipse((cx - 200 * scale, cy - 40 * scale, cx + 200 * scale, cy + 40 * scale), fill=255)
    centre_tint = centre_tint.filter(ImageFilter.GaussianBlur(50 * scale))
    gold = Image.composite(Image.new("RGB", (w, h), GOLD_LIGHT), gold, centre_tint)
    img = Image.composite(gold, img, dots.filter(ImageFilter.GaussianBlur(0.4 * scale)))

    # A soft shade behind the letters keeps them readable over the brightest rings.
    band = Image.new("L", (w, h), 0)
    ImageDraw.Draw(band).rounded_rectangle((cx - 175 * scale, cy - 16 * scale, cx + 175 * scale, cy + 16 * scale), radius=16 * scale, fill=110)
    band = band.filter(ImageFilter.GaussianBlur(14 * scale))
    img = ImageChops.subtract(img, Image.merge("RGB", (band, band, band)))

    # The name in white, widely spaced capitals.
    draw = ImageDraw.Draw(img)
    face = font("DejaVuSans.ttf", 34 * scale)
    text = "CORVANE"
    tracking = 16 * scale
    widths = [draw.textlength(ch, font=face) for ch in text]
    total = sum(widths) + tracking * (len(text) - 1)
    ascent, descent = face.getmetrics()
    bbox = face.getbbox("CORVANE")
    text_h = bbox[3] - bbox[1]
    ty = cy - text_h / 2 - bbox[1]
    x = cx - total / 2
    for ch, cw in zip(text, widths):
        draw.text((x, ty), ch, font=face, fill=(255, 255, 255))
        x += cw + tracking

    # Thin white rules to each side, fading outwards.
    gap = 28 * scale
    length = 190 * scale
    rules = Image.new("L", (w, h), 0)
    rd = ImageDraw.Draw(rules)
    left_end = cx - total / 2 - gap
    right_start = cx + total / 2 + gap
    for i in range(int(length)):
        fade = int(235 * (1 - i / length) ** 1.5)
        rd.line((left_end - i, cy - scale / 2, left_end - i, cy + scale / 2), fill=fade)
        rd.line((right_start + i, cy - scale / 2, right_start + i, cy + scale / 2), fill=fade)
    img = Image.composite(Image.new("RGB", (w, h), (255, 255, 255)), img, rules)

    # A few small white specks.
    rng = random.Random(1907)
    specks = Image.new("L", (w, h), 0)
    sd = ImageDraw.Draw(specks)
    for _ in range(14):
        sx = rng.uniform(40, 960) * scale
        sy = rng.uniform(10, 90) * scale
        if abs(sx - cx) < total / 2 + gap and abs(sy - cy) < 25 * scale:
            continue  # keep the name clear
        sr = rng.uniform(0.6, 1.4) * scale
        sd.ellipse((sx - sr, sy - sr, sx + sr, sy + sr), fill=int(rng.uniform(150, 255)))
    img = Image.composite(Image.new("RGB", (w, h), (255, 255, 255)), img, specks)

    out = img.resize((1000, 100), Image.LANCZOS).convert("RGBA")
    return apply_grain(out, 11, 6)


# ------------------------------------------------------------------------------------------------
# Plug-in icon: a glowing warm-white disc with an orange halo on a grainy near-black field.


def plugin_icon(size=1024):
    s = size
    c = (s / 2, s / 2)
    img = Image.new("RGB", (s, s), (8, 7, 7))

    # A slight lift of the field towards the middle.
    img = ImageChops.screen(img, glow((s, s), c, s * 0.46, s * 0.2, (26, 18, 14)))
    # The halo: wide and deep orange outside, brighter and warmer inside.
    img = ImageChops.screen(img, glow((s, s), c, s * 0.30, s * 0.12, (230, 96, 22)))
    img = ImageChops.screen(img, glow((s, s), c, s * 0.23, s * 0.05, (255, 150, 58)))
    img = ImageChops.screen(img, glow((s, s), c, s * 0.19, s * 0.018, (255, 206, 140)))
    # The disc itself, warm white with a crisp edge and a hotter centre.
    img = ImageChops.screen(img, glow((s, s), c, s * 0.165, s * 0.004, (255, 240, 214)))
    img = ImageChops.screen(img, glow((s, s), c, s * 0.11, s * 0.06, (255, 255, 250), 0.6))

    out = img.convert("RGBA")
    return apply_grain(out, 23, 20)


def rounded_app_icon(art):
    """The plug-in art on a macOS-style rounded square with the usual transparent margin."""
    s = art.size[0]
    inset = round(s * 100 / 1024)
    radius = round(s * 185 / 1024)
    mask = Image.new("L", (s * 4, s * 4), 0)
    ImageDraw.Draw(mask).rounded_rectangle(
        (inset * 4, inset * 4, (s - inset) * 4 - 1, (s - inset) * 4 - 1), radius=radius * 4, fill=255
    )
    mask = mask.resize((s, s), Image.LANCZOS)
    inner = art.resize((s - 2 * inset, s - 2 * inset), Image.LANCZOS)
    icon = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    icon.paste(inner, (inset, inset))
    icon.putalpha(mask)

    # A soft shadow under the square, as macOS icons carry one.
    shadow = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    shadow_mask = mask.filter(ImageFilter.GaussianBlur(s * 0.012)).point(lambda v: v * 0.5)
    shadow.putalpha(ImageChops.offset(shadow_mask, 0, round(s * 0.01)))
    return Image.alpha_composite(shadow, icon)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    assets = root / "ui" / "assets"
    icons = root / "icons"
    assets.mkdir(parents=True, exist_ok=True)
    icons.mkdir(parents=True, exist_ok=True)

    banner().save(assets / "corvane-banner-final.png", optimize=True)
    art = plugin_icon()
    art.save(assets / "app-icon.png", optimize=True)

    app = rounded_app_icon(art)
    for px, name in ((32, "32x32.png"), (128, "128x128.png"), (256, "128x128@2x.png")):
        app.resize((px, px), Image.LANCZOS).save(icons / name, optimize=True)
    app.save(icons / "icon.icns")
    app.save(icons / "icon.ico", sizes=[(16, 16), (24, 24), (32, 32), (48, 48), (64, 64), (128, 128), (256, 256)])


if __name__ == "__main__":
    main()
