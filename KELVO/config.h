// KELVO's identity and configuration, shared by every deliverable.
#pragma once

#define PLUG_NAME "KELVO"
#define PLUG_MFR "Corvane"
#define PLUG_VERSION_HEX 0x00010000 // 1.0.0: major in the upper 16 bits, minor 8..15, revision 0..7
#define PLUG_VERSION_STR "1.0.0"
#define PLUG_UNIQUE_ID 0x4B6C566F // 'KlVo'
// Used with PLUG_UNIQUE_ID as the manufacturer and product ids in the AAX setup record, and as the
// last two words of the VST3 class id.
#define PLUG_MFR_ID 0x4372766E    // 'Crvn'
#define PLUG_UNIQUE_ID_STR "KlVo"
#define PLUG_MFR_ID_STR "Crvn"
#define PLUG_URL_STR "https://www.corvane.example"
#define PLUG_EMAIL_STR "support@corvane.example"
#define PLUG_COPYRIGHT_STR "Copyright 2026 Corvane"
#define PLUG_CLASS_NAME KELVO

#define BUNDLE_NAME "KELVO"
#define BUNDLE_MFR "Corvane"
#define BUNDLE_DOMAIN "com"
// Adjacent literals join to "com.Corvane.vst3.KELVO".
#define BUNDLE_ID_VST3 BUNDLE_DOMAIN "." BUNDLE_MFR ".vst3." BUNDLE_NAME
#define BUNDLE_ID_AAX ""
#define SHARED_RESOURCES_SUBPATH "KELVO"

// The AAX description makes one component per configuration, so the count must match the entries
// in AAX_TYPE_IDS.
#define PLUG_CHANNEL_IO "1-2 2-2"
#define PLUG_LATENCY 0
#define PLUG_TYPE 0 // an effect
#define PLUG_DOES_MIDI_IN 0
#define PLUG_DOES_MIDI_OUT 0
#define PLUG_DOES_MPE 0
#define PLUG_DOES_STATE_CHUNKS 0
#define PLUG_HAS_UI 1
#define PLUG_WIDTH 450
#define PLUG_HEIGHT 310
// The limits are half and double the default size: 225 = 450 / 2, 900 = 450 × 2, 155 = 310 / 2,
// 620 = 310 × 2.
#define PLUG_MIN_WIDTH 225
#define PLUG_MAX_WIDTH 900
#define PLUG_MIN_HEIGHT 155
#define PLUG_MAX_HEIGHT 620
#define PLUG_FPS 60
#define PLUG_HOST_RESIZE 0
#define PLUG_SHARED_RESOURCES 0

#define VST3_SUBCATEGORY "Fx|Spatial"

// The order follows PLUG_CHANNEL_IO. The AudioSuite list needs the same count, which a
// static_assert checks.
#define AAX_TYPE_IDS 0x49454631, 0x49454632            // 'IEF1', 'IEF2'
#define AAX_TYPE_IDS_AUDIOSUITE 0x49454131, 0x49454132 // 'IEA1', 'IEA2'
#define AAX_PLUG_MFR_STR "Crvn"
// Names are newline-separated and longest first; each becomes both an effect name and a package
// name.
#define AAX_PLUG_NAME_STR "KELVO\nKELVO"
#define AAX_PLUG_CATEGORY 0x200 // sound field
#define AAX_EFFECT_ID_STR "com.Corvane.aax.KELVO"
#define AAX_DOES_AUDIOSUITE 1

#define BACKGROUND_FN "Background.png"
#define BYPASSBTN_FN "BypassBtn.png"
#define TRIMKNOB_FN "TrimKnob.png"
#define KNOB_FN "Knob.png"
#define REVKNOB_FN "RevKnob.png"
#define SMALLBTN_FN "SmallBtn.png"
#define POPPINS_FN "Poppins-Medium.ttf"
