"""Writes the benchmark archive: 2,000 files in a bundle-like tree, about 200 MB deflated."""
import os
import random
import sys
import zipfile

random.seed(7)
words = [b"grain", b"film", b"texture", b"halation", b"tamsel", b"corvane", b"frame", b"pixel"]
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
    for folder in range(20):
        archive.writestr(f"Tamsel.ofx.bundle/Contents/Resources/set{folder:02}/", b"")
        for index in range(100):
            noise = os.urandom(95_000)  # does not compress
            text = b" ".join(random.choice(words) for _ in range(8_000))  # compresses well
            archive.writestr(
                f"Tamsel.ofx.bundle/Contents/Resources/set{folder:02}/file{index:03}.bin",
                noise + text)
