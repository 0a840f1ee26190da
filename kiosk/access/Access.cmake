# The barrier-free mode's voice: Qt TextToSpeech (its speech-dispatcher plugin at run time).
find_package(Qt6 REQUIRED COMPONENTS TextToSpeech)
# Private: no header of ours shows its types.
target_link_libraries(kiosk_access PRIVATE Qt6::TextToSpeech)
