#!/usr/bin/env python3
"""Writes assets/scenes/Options.json and assets/scenes/LanguageMenu.json.

The two settings screens are regular, rows of the same few parts (a caption, two arrow buttons
and a value, or a slider and its percentage); laying them out here keeps every row aligned and
every reference right. Run it after changing the layout: python3 tools/scenes/settings_screens.py
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
WHITE = [1, 1, 1, 1]
PANEL = [0.09, 0.11, 0.15, 0.82]
BUTTON = [0.22, 0.42, 0.62, 1]
TRACK = [0.18, 0.2, 0.25, 1]
FILL = [0.95, 0.65, 0.15, 1]
CAPTION = [0.85, 0.9, 0.97, 1]
CLICK = "audio/click.wav"


def rect(x, y, w, h, anchor=(0, 1), pivot=(0, 1)):
    """A rectangle placed from the parent's anchor corner (top-left unless told)."""
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
            "pivot": list(pivot), "anchoredPosition": [x, y], "sizeDelta": [w, h]}


def stretch():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def text(value, size, align=4, color=CAPTION, fit=True):
    t = {"type": "Text", "text": value, "fontSize": size, "alignment": align, "color": color, "wrap": True}
    if fit:
        t["bestFit"] = True
        t["minFontSize"] = max(10, size // 2)
    return t


def label(name, x, y, w, h, value, size, caption=None, align=4, color=CAPTION, extra=()):
    comps = [rect(x, y, w, h), text(value, size, align, color)]
    if caption:
        comps.append({"type": caption})
    comps.extend(extra)
    return {"name": name, "components": comps}


def heading(name, x, y, w, h, value, size, caption):
    """A screen's title, set in the display face."""
    h = label(name, x, y, w, h, value, size, caption, 4, WHITE)
    h["components"][1]["font"] = "display"
    return h


def call(target, component, method, arg=None):
    c = {"target": target, "component": component, "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, x, y, w, h, caption_text, calls, size=30, caption=None, color=BUTTON):
    inner = [stretch(), text(caption_text, size, 4, WHITE)]
    if caption:
        inner.append({"type": caption})
    return {"name": name, "components": [
        rect(x, y, w, h), {"type": "Image", "color": color},
        {"type": "Button", "onClick": calls}],
        "children": [{"name": "Label", "components": inner}]}


def value_box(x, y, w, h, value_text, size, comps):
    """A dark box with the value's text label (and its components) inside."""
    return {"name": "Value", "components": [rect(x, y, w, h), {"type": "Image", "color": TRACK}], "children": [
        {"name": "Text", "components": [stretch(), text(value_text, size, 4, WHITE)] + [{"type": c} for c in comps]}]}


def stepper(name, path, x, y, w, caption, switcher, next_m, prev_m, value_text, value_comps, component=None):
    """A row: the caption above, then previous, the value and next."""
    h = 86
    comp = component or switcher
    row = {"name": name, "components": [rect(x, y, w, h), {"type": "AudioSource", "clip": CLICK, "playOnAwake": False},
                                        {"type": switcher}],
           "children": [
               label("Caption", 0, 0, w, 34, caption[1], 24, caption[0]),
               button("Prev", 0, -38, 56, 46, "<", [call(path, comp, prev_m)]),
               value_box(62, -38, w - 124, 46, value_text, 26, value_comps),
               button("Next", w - 56, -38, 56, 46, ">", [call(path, comp, next_m)]),
           ]}
    return row


def slider(name, path, x, y, w, caption, slider_comp, field, coef_comp, lo=0.0, hi=1.0, value=0.5):
    h = 80
    s = {"name": "Slider", "components": [
        rect(0, -40, w - 96, 34), {"type": "Image", "color": TRACK},
        {"type": "Slider", "minValue": lo, "maxValue": hi, "value": value,
         "fillRect": path + "/Slider/Fill Area/Fill", "handleRect": path + "/Slider/Handle Area/Handle"},
        {"type": slider_comp, field: path + "/Slider"}],
        "children": [
            {"name": "Fill Area", "components": [stretch()], "children": [
                {"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 1],
                                                 "sizeDelta": [0, 0]}, {"type": "Image", "color": FILL}]}]},
            {"name": "Handle Area", "components": [stretch()], "children": [
                {"name": "Handle", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 1],
                                                   "sizeDelta": [26, 14]}, {"type": "Image", "color": WHITE}]}]}]}
    return {"name": name, "components": [rect(x, y, w, h)], "children": [
        label("Caption", 0, 0, w, 34, caption[1], 24, caption[0]),
        s,
        label("Percent", w - 88, -40, 88, 34, "50%", 26, None, 4, WHITE, [{"type": coef_comp}]),
    ]}


def panel(name, x, y, w, h, children):
    return {"name": name, "components": [rect(x, y, w, h), {"type": "Image", "color": PANEL}], "children": children}


def camera():
    return {"name": "Camera", "position": [0, 2, -8], "components": [
        {"type": "Camera", "clearFlags": 2, "backgroundColor": [0.16, 0.2, 0.26, 1]}, {"type": "AudioListener"}]}


def canvas(children):
    return {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720],
                                             "matchWidthOrHeight": 0.5}], "children": children}


def back_button(x, y):
    return button("Back", x, y, 240, 64, "Done", [call("Menu", "LevelManager_LoadLevelFromFunction", "_1_LoadMainMenu")],
                  32, "Done_Text", [0.2, 0.55, 0.3, 1])


def toggle(name, path, x, y, w, caption, component, enable, disable):
    """An option row of the tilt scheme: its caption and one button that shows the state (the
    changer shows "On" or "Off") and switches to the other one; while the automatic choice holds,
    an AUTO tag at the box's right end says so, inside the box and not beside it."""
    on = button("On", 0, -38, w, 46, "✔", [call("Canvas/Control", component, disable)], 28, None, FILL)
    on["children"].append({"name": "AutoMark", "components": [
        rect(-12, 0, 110, 46, (1, 1), (1, 1)), text("AUTO", 20, 5, WHITE), {"type": "EntryCaption", "entry": "31"}]})
    return {"name": name, "components": [rect(x, y, w, 86)], "children": [
        label("Caption", 0, 0, w, 34, caption[1], 24, caption[0]),
        on,
        button("Off", 0, -38, w, 46, "✖", [call("Canvas/Control", component, enable)], 28, None, TRACK),
    ]}


def options():
    col_w = 380
    top = -96
    graphics_x = 450
    g = "Canvas/Graphics"
    graphics_rows = [
        stepper("ShadowQuality", g + "/ShadowQuality", 20, -56, col_w - 40, ("ShadowQuality_Text", "SHADOW QUALITY"),
                "ShadowQualitySwitcher", "NextQuality", "PrevQuality", "AUTO",
                ["Off_forquality_Text", "LOW_forquality_Text"]),
        stepper("ShadowDistance", g + "/ShadowDistance", 20, -146, col_w - 40, ("ShadowDistance_Text", "SHADOW DISTANCE"),
                "ShadowDistanceSwitcher", "NextQuality", "PrevQuality", "100m", ["ShadowDistanceNumText"]),
        stepper("TextureQuality", g + "/TextureQuality", 20, -236, col_w - 40, ("TextureQuality_Text", "TEXTURE QUALITY"),
                "TextureQualitySwitcher", "NextQuality", "PrevQuality", "100%", ["TextureQualityNumText"]),
        stepper("TreeDistance", g + "/TreeDistance", 20, -326, col_w - 40, ("TreeDistance_Text", "TREE DISTANCE"),
                "TreeDistanceSwitcher", "NextQuality", "PrevQuality", "50m", ["TreeDistanceNumText"]),
        stepper("FrameRate", g + "/FrameRate", 20, -416, col_w - 40, ("FrameRateLimit_Text", "FRAME RATE LIMIT"),
                "FrameRateSwitcher", "NextQuality", "PrevQuality", "60", ["FrameRateText"]),
    ]
    graphics = panel("Graphics", graphics_x, top, col_w, 516, [
        label("Heading", 0, -6, col_w, 44, "Graphics", 32, "Graphics_Text", 4, WHITE)] + graphics_rows)
    graphics["components"].append({"type": "ShadowDistanceHider", "ShadowDistanceMenu": g + "/ShadowDistance"})

    a = "Canvas/Audio"
    lang_path = a + "/Language"
    audio = panel("Audio", 860, top, col_w, 516, [
        slider("Music", a + "/Music", 20, -40, col_w - 40, ("Music_Text", "MUSIC"), "MusicVolumeSlider", "volume",
               "MusicVolumeCoefText", value=1),
        slider("Sound", a + "/Sound", 20, -150, col_w - 40, ("SoundEffects_Text", "SOUND EFFECTS"),
               "SoundEffectVolumeSlider", "volume", "SoundEffectsVolumeCoefText", value=1),
        {"name": "DayNight", "components": [rect(20, -260, col_w - 40, 86)], "children": [
            label("Caption", 0, 0, col_w - 40, 34, "DAY / NIGHT MODE", 24, "DayNight_Text"),
            {"name": "Switch", "components": [
                rect(0, -38, col_w - 40, 46), {"type": "Image", "color": TRACK},
                {"type": "Button", "onClick": [call(a + "/DayNight/Switch", "DayNightOnOff", "SwitchMode")]},
                {"type": "AudioSource", "clip": CLICK, "playOnAwake": False},
                {"type": "DayNightOnOff", "ButtonImage": a + "/DayNight/Switch",
                 "OnColor": [0.95, 0.65, 0.15, 1], "OffColor": [0.3, 0.33, 0.4, 1]}],
             "children": [
                 {"name": "On", "components": [stretch(), text("☀ / ☾", 26, 4, WHITE, False)]}]}]},
        {"name": "Language", "components": [rect(20, -370, col_w - 40, 86),
                                            {"type": "AudioSource", "clip": CLICK, "playOnAwake": False},
                                            {"type": "LanguageRoundSwitch"}],
         "children": [
             label("Caption", 0, 0, col_w - 40, 34, "LANGUAGE", 24, "Language_Text"),
             button("Prev", 0, -38, 56, 46, "<", [call(lang_path, "LanguageRoundSwitch", "PrevLanguage")]),
             value_box(62, -38, col_w - 40 - 124, 46, "English", 26, ["LanguageNames_Text"]),
             button("Next", col_w - 40 - 56, -38, 56, 46, ">", [call(lang_path, "LanguageRoundSwitch", "NextLanguage")]),
         ]},
    ])

    c = "Canvas/Control"
    inner = col_w - 40
    scheme = {"name": "Scheme", "components": [rect(20, -56, inner, 46),
                                               {"type": "AudioSource", "clip": CLICK, "playOnAwake": False},
                                               {"type": "ControlRoundSwitcher"}],
              "children": [
                  button("Prev", 0, 0, 56, 46, "<", [call(c + "/Scheme", "ControlRoundSwitcher", "PrevControl")]),
                  {"name": "Value", "components": [rect(62, 0, inner - 124, 46), {"type": "Image", "color": TRACK}],
                   "children": [
                       {"name": "Buttons", "components": [stretch(), text("BUTTONS", 26, 4, WHITE), {"type": "Buttons_Text"}]},
                       {"name": "Tilt", "components": [stretch(), text("Tilt", 26, 4, WHITE), {"type": "Tilt_Text"}]},
                       {"name": "SteeringWheel", "components": [stretch(), text("Steering Wheel", 26, 4, WHITE),
                                                                {"type": "SteeringWheel_Text"}]}]},
                  button("Next", inner - 56, 0, 56, 46, ">", [call(c + "/Scheme", "ControlRoundSwitcher", "NextControl")]),
              ]}
    # The gearbox options mean something in the tilt scheme only; they live in its group.
    tilt = {"name": "TiltOptions", "children": [
        toggle("Gearbox", c + "/TiltOptions/Gearbox", 20, -130, inner, ("AutoTransmission_Text", "AUTO GEARBOX"),
               "ChangeAutoTransmission", "AutoTransmissionEnable", "AutoTransmissionDisable"),
        toggle("Reverse", c + "/TiltOptions/Reverse", 20, -230, inner, ("AutoRevers_Text", "AUTO REVERSE"),
               "ChangeAutoRevers", "AutoReversEnable", "AutoReversDisable"),
    ]}
    control = panel("Control", 40, top, col_w, 516, [
        label("Heading", 0, -6, col_w, 44, "Control", 32, "Control_Text", 4, WHITE),
        scheme, tilt,
        slider("Sensitivity", c + "/Sensitivity", 20, -416, inner, ("Sensitivity_Text", "SENSITIVITY"),
               "SteerSensitivitySlider", "Sensitivity", "SteerSensitivityCoefText", 0.25, 0.75, 0.5),
    ])
    t = c + "/TiltOptions"
    control["components"] += [
        {"type": "ControlCheckerChanger", "Buttons": c + "/Scheme/Value/Buttons", "Accelerometer": t,
         "SteeringWheel": c + "/Scheme/Value/SteeringWheel", "SteerSensitivitySlider": c + "/Sensitivity/Slider",
         "SensitivityText": c + "/Sensitivity/Percent"},
        {"type": "ChangeAutoTransmission"}, {"type": "ChangeAutoRevers"},
        {"type": "AutoTransmissionChanger", "AutoTransmissionOn": t + "/Gearbox/On", "AutoTransmissionOff": t + "/Gearbox/Off"},
        {"type": "AutoReversChanger", "AutoReversOn": t + "/Reverse/On", "AutoReversOff": t + "/Reverse/Off"},
        {"type": "HideRevesTransButtonsInOptions", "Revers": t + "/Reverse/On/AutoMark", "Transmission": t + "/Gearbox/On/AutoMark"},
        {"type": "GearSettingResetter"},
    ]
    # The tilt picture sits in the scheme box but belongs to the tilt group, so one switch shows both.
    tilt_label = scheme["children"][1]["children"].pop(1)
    tilt["children"].insert(0, {"name": "TiltName", "components": [rect(82, -56, inner - 124, 46)],
                                "children": [dict(tilt_label, name="Label")]})

    objects = [
        camera(),
        {"name": "Menu", "components": [{"type": "LevelManager_LoadLevelFromFunction"}, {"type": "MenuBackOnCancel"}]},
        {"name": "Language", "components": [{"type": "SetLanguageForFirstStart"}]},
        canvas([
            heading("Title", 0, -18, 1280, 64, "SETTINGS", 46, "Options_Text"),
            control, graphics, audio,
            back_button(520, -632),
        ]),
        {"name": "EventSystem", "components": [{"type": "EventSystem", "firstSelected": "Canvas/Graphics/ShadowQuality/Next"}]},
    ]
    return {"objects": objects}


LANGS = [("English", "EnActive", 1), ("中文", "CnActive", 7), ("Русский", "RuActive", 10), ("Українська", "UaActive", 11)]


def language_menu():
    tiles = []
    w, h, gap = 260, 150, 30
    x0 = (1280 - (4 * w + 3 * gap)) // 2
    for i, (name, marker, num) in enumerate(LANGS):
        x = x0 + i * (w + gap)
        tiles.append({"name": marker.replace("Active", ""), "components": [
            rect(x, -200, w, h), {"type": "Image", "color": BUTTON},
            {"type": "Button", "onClick": [call("Canvas/Switch", "LanguageRoundSwitch", "SetLanguageNum", num)]}],
            "children": [
                {"name": "Marker", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0],
                                                   "pivot": [0.5, 0], "anchoredPosition": [0, 0], "sizeDelta": [0, 12]},
                                                  {"type": "Image", "color": FILL}]},
                {"name": "Label", "components": [stretch(), text(name, 34, 4, WHITE)]}]})
    markers = {m: "Canvas/" + m.replace("Active", "") + "/Marker" for _, m, _ in LANGS}
    s = "Canvas/Switch"
    objects = [
        camera(),
        {"name": "Menu", "components": [{"type": "LevelManager_LoadLevelFromFunction"}, {"type": "MenuBackOnCancel"}]},
        {"name": "Language", "components": [{"type": "SetLanguageForFirstStart"},
                                            dict({"type": "LanguageCheckerChanger"}, **markers)]},
        canvas([
            heading("Title", 0, -60, 1280, 70, "LANGUAGE", 50, "Language_Text"),
        ] + tiles + [
            {"name": "Switch", "components": [rect(390, -420, 500, 70), {"type": "AudioSource", "clip": CLICK,
                                                                           "playOnAwake": False},
                                              {"type": "LanguageRoundSwitch"}],
             "children": [
                 button("Prev", 0, 0, 80, 70, "<", [call(s, "LanguageRoundSwitch", "PrevLanguage")], 36),
                 value_box(90, 0, 320, 70, "English", 34, ["LanguageNames_Text"]),
                 button("Next", 420, 0, 80, 70, ">", [call(s, "LanguageRoundSwitch", "NextLanguage")], 36),
             ]},
            back_button(520, -600),
        ]),
        {"name": "EventSystem", "components": [{"type": "EventSystem", "firstSelected": "Canvas/Switch/Next"}]},
    ]
    return {"objects": objects}


def write(name, doc):
    path = os.path.join(ROOT, "assets", "scenes", name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    write("Options", options())
    write("LanguageMenu", language_menu())
