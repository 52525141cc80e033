# SPDX-License-Identifier: GPL-3.0-or-later
# The framework's VST3 wrapper derives the audio module's class ID from the plug-in's codes:
# 0xABCDEF01, 0x9182FAEB, then the manufacturer and plug-in codes as ASCII. The moduleinfo test
# checks the snapshots' names against the class ID the factory reports.
string(HEX "Manu" manufacturer_hex)
string(HEX "Awhg" plugin_hex)
string(TOUPPER "ABCDEF019182FAEB${manufacturer_hex}${plugin_hex}" TARVIK_VST3_AUDIO_MODULE_CID)
