#pragma once

// The position of each parameter within its effect type's slot parameters, in the order of
// the type's suffixes in the catalogue, so settings rules read "crushTone" rather than an index.

namespace vantorel::fxparam
{
enum Drive { driveAmount = 0, driveType, driveMix, driveTone, driveOutput, driveBias, driveLoCut, driveSag, driveStereo };
enum Chorus { chorusRate = 0, chorusDepth, chorusMix, chorusFeedback, chorusWidth, chorusTone };
enum Flanger { flangerRate = 0, flangerFeedback, flangerMix, flangerDepth, flangerWidth, flangerPolarity };
enum Phaser { phaserRate = 0, phaserDepth, phaserMix, phaserStages, phaserFeedback, phaserCentre, phaserSpread };
enum Exciter { exciterDrive = 0, exciterTone, exciterMix, exciterHarmonics, exciterFocus, exciterGate };
enum Crush { crushBits = 0, crushRate, crushMix, crushTone };
enum Reverb { reverbType = 0, reverbSize, reverbMix, reverbDamp, reverbPre, reverbWidth, reverbLoCut };
enum Conv { convSize = 0, convDamp, convMix, convPre, convWidth };
enum Ruin { ruinDrive = 0, ruinMode, ruinBias, ruinTone, ruinMix };
enum Filter { filterType = 0, filterCutoff, filterRes, filterSlope, filterCharacter, filterMix };
enum Ring { ringFreq = 0, ringShape, ringMix, ringSpread, ringFeedback };
enum Reson { resonFreq = 0, resonSpread, resonRes, resonTilt, resonMix };
enum Shift { shiftFreq = 0, shiftRange, shiftMix, shiftSpread, shiftFeedback };
enum String { stringTune = 0, stringDecay, stringMix, stringDamp, stringExcite };
enum Vowel { vowelVowel = 0, vowelShift, vowelMix, vowelKeyTrack, vowelRes };
enum Sub { subOct1 = 0, subOct2, subMix, subShape, subTrack };
enum Punch { punchAttack = 0, punchSustain, punchMix, punchSpeed };
enum Drift { driftDepth = 0, driftRate, driftMix, driftTone, driftWidth };
} // namespace vantorel::fxparam
