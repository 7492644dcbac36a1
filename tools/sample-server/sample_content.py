"""Builds the sample download folder: the plug-in catalogue, its archives, the application's
update manifest and a DCTL folder. Everything is generated here, nothing is a committed blob.

Layout (under the root folder):

    OFX/Tamsel/OFX-versions.json
    OFX/Tamsel/Mac/Tamsel_v<version>_Mac.zip
    OFX/Tamsel/Win/Tamsel_v<version>_Win.zip
    Plugin Manager/version.json          (served as Plugin%20Manager/version.json)
    DCTL/index.html, DCTL/*.dctl
    downloads/index.html                 (the page the update manifest points at)
"""

import html
import json
import pathlib
import urllib.parse
import zipfile

BUNDLE = "Tamsel.ofx.bundle"

# Newest first, as a maker would list them. 1.3.0-beta exists for macOS only, so the two
# platforms offer different lists.
VERSIONS = [
    {
        "version": "1.3.0-beta",
        "platforms": ["Mac"],
        "changelog": "Preview build for Apple silicon\nNew halation model (experimental)",
    },
    {
        "version": "1.2.0",
        "platforms": ["Mac", "Win"],
        "changelog": "Grain engine rewritten for 16-bit sources\n"
        "Halation & bloom no longer clip on values < 0 or > 1\n"
        "Faster preview in DaVinci Resolve 19",
    },
    {
        "version": "1.1.0",
        "platforms": ["Mac", "Win"],
        "changelog": "Added the 35mm and 16mm grain presets\nFixed a crash with odd frame widths",
    },
    {
        "version": "1.0.0",
        "platforms": ["Mac", "Win"],
        "changelog": "First release",
    },
]

# The application's newest release, announced by the update manifest (the app itself is 1.0.0).
APP_RELEASE = {"version": "1.1.0", "notes": "Faster start-up; clearer installation messages"}

DCTL_FILES = {
    "Film Look.dctl": "Tamsel film look",
    "Tamsel Grain.dctl": "Tamsel grain preview",
    "Halation.dctle": "Tamsel halation (encrypted build stand-in)",
}


def archive_name(version, platform):
    return "Tamsel_v" + version + "_" + platform + ".zip"


def info_plist(version):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
        '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
        '<plist version="1.0">\n<dict>\n'
        "  <key>CFBundleIdentifier</key>\n  <string>com.corvane.tamsel</string>\n"
        "  <key>CFBundleName</key>\n  <string>Tamsel</string>\n"
        "  <key>CFBundleShortVersionString</key>\n  <string>" + version + "</string>\n"
        "</dict>\n</plist>\n"
    )


def _add(archive, name, data, mode):
    info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
    info.create_system = 3  # Unix, so the mode below is what the installer applies
    info.external_attr = mode << 16
    if name.endswith("/"):
        info.external_attr |= 0x10  # MS-DOS directory flag, as zip(1) writes it
        archive.writestr(info, b"")
    else:
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, data)


def write_archive(path, version, platform):
    """A real plug-in archive: the bundle at the top level, with its version in both files."""
    binary = "Contents/MacOS/Tamsel" if platform == "Mac" else "Contents/Win64/Tamsel.ofx"
    with zipfile.ZipFile(path, "w") as archive:
        _add(archive, BUNDLE + "/", b"", 0o40755)
        _add(archive, BUNDLE + "/Contents/", b"", 0o40755)
        _add(archive, BUNDLE + "/Contents/Info.plist", info_plist(version).encode(), 0o100644)
        _add(archive, BUNDLE + "/Contents/version.txt", (version + "\n").encode(), 0o100644)
        _add(archive, BUNDLE + "/" + binary.rsplit("/", 1)[0] + "/", b"", 0o40755)
        # Stands in for the plug-in binary: executable, and large enough to compress.
        body = ("Tamsel " + version + " " + platform + " sample binary\n").encode() * 2000
        _add(archive, BUNDLE + "/" + binary, body, 0o100755)


def catalogue():
    """The catalogue in its current shape: one row per version."""
    rows = []
    for entry in VERSIONS:
        row = {"version": entry["version"]}
        for platform in ("Mac", "Win"):
            key = platform.lower()
            row[key] = archive_name(entry["version"], platform) if platform in entry["platforms"] else None
        row["changelog"] = entry["changelog"]
        rows.append(row)
    return {"versions": rows}


def update_manifest(base_url):
    downloads = base_url + "downloads/"
    return {
        "version": APP_RELEASE["version"],
        "download_url_mac": downloads + "#mac",
        "download_url_win": downloads + "#win",
        "download_url": downloads,
        "notes": APP_RELEASE["notes"],
    }


def dctl_index():
    links = ['<li><a href="../">Parent folder</a></li>']
    for name in sorted(DCTL_FILES):
        links.append(
            '<li><a href="' + urllib.parse.quote(name) + '">' + html.escape(name) + "</a></li>"
        )
    return (
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>DCTL</title></head>\n"
        "<body><h1>Corvane DCTL</h1>\n<ul>\n" + "\n".join(links) + "\n</ul></body></html>\n"
    )


def downloads_page():
    return (
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Downloads</title></head>\n"
        "<body><h1>Corvane Plugins " + APP_RELEASE["version"] + "</h1>\n"
        "<p>This is the sample server's stand-in for the maker's downloads page.</p>"
        "</body></html>\n"
    )


def build(root, base_url):
    """Writes the whole sample tree under `root`; `base_url` is where it will be served."""
    root = pathlib.Path(root)
    plugin = root / "OFX" / "Tamsel"
    for entry in VERSIONS:
        for platform in entry["platforms"]:
            folder = plugin / platform
            folder.mkdir(parents=True, exist_ok=True)
            write_archive(folder / archive_name(entry["version"], platform), entry["version"], platform)
    (plugin / "OFX-versions.json").write_text(json.dumps(catalogue(), indent=2) + "\n")

    manager = root / "Plugin Manager"
    manager.mkdir(parents=True, exist_ok=True)
    (manager / "version.json").write_text(json.dumps(update_manifest(base_url), indent=2) + "\n")

    dctl = root / "DCTL"
    dctl.mkdir(parents=True, exist_ok=True)
    (dctl / "index.html").write_text(dctl_index())
    for name, title in DCTL_FILES.items():
        (dctl / name).write_text(
            "// " + title + "\n"
            "__DEVICE__ float3 transform(int p_Width, int p_Height, int p_X, int p_Y,"
            " float p_R, float p_G, float p_B)\n{\n    return make_float3(p_R, p_G, p_B);\n}\n"
        )

    downloads = root / "downloads"
    downloads.mkdir(parents=True, exist_ok=True)
    (downloads / "index.html").write_text(downloads_page())
