<CsoundSynthesizer>
; The classic patch as a Csound orchestra, for bench/peers/compare-csound.sh:
; per note a band-limited saw (vco2) times an ADSR (madsr, at audio rate, as
; the patch's "ADSR" feeds its "VCA"), every voice summed into one shared
; state-variable low-pass (svfilter), written to both channels of a 32-bit
; float file. The envelope and filter settings are the patch's defaults:
; attack 0 V (9.8 ms), decay 5 V (95 ms to 70 %), sustain 7 V, release 3 V
; (55 ms), cut-off 8 V (3520 Hz), low resonance. The notes come from the
; score file the script writes beside this file.
<CsOptions>
-d -m0 -f -W -o classic-voices.wav
</CsOptions>
<CsInstruments>
sr = 44100
ksmps = 128
nchnls = 2
0dbfs = 1

gaVoices init 0

; p4: MIDI key, p5: velocity (the patch ignores it, so does this).
instr Voice
  aenv madsr 0.0098, 0.095, 0.7, 0.055
  asaw vco2 0.5, cpsmidinn(p4)
  gaVoices += asaw * aenv * 0.5
endin

; Runs after every Voice in each control period (instruments run in order).
instr Filter
  alow, ahigh, aband svfilter gaVoices, 3520, 1
  outs alow, alow
  gaVoices = 0
endin
</CsInstruments>
<CsScore>
#include "classic-voices-notes.sco"
</CsScore>
</CsoundSynthesizer>
