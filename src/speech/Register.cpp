/*
 * Tells the behaviour registry about the four speech behaviours under their string names. For
 * voice it also pairs names with fields and actions, for gif with the frames alone; VoxClient and
 * runtime are added with nothing but the type name. The strings are separate from the C++
 * identifiers, so renaming a member leaves its registered name as it was until the string is
 * changed too.
 */
#include "speech/Register.h"

#include <nlohmann/json.hpp>

#include "platform/engine/BehaviourRegistry.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "speech/VoxClient.h"
#include "speech/gif.h"
#include "speech/runtime.h"
#include "speech/voice.h"

namespace vn {

void RegisterSpeechBehaviours(platform::BehaviourRegistry& registry) {
  registry.Add<VoxClient>("VoxClient");
  registry.Add<runtime>("runtime");
  // Each entry pairs a text with a member pointer: the compiler checks that the member exists, but
  // a misspelt text still builds.
  registry.Add<voice>("voice")
      .Field("wndLoading", &voice::wndLoading)
      .Field("wndSucc", &voice::wndSucc)
      .Field("wndError", &voice::wndError)
      .Field("note_text", &voice::note_text)
      .Field("note_ttl", &voice::note_ttl)
      .Field("loading", &voice::loading)
      .Field("_startRecordButton", &voice::_startRecordButton)
      .Field("_stopRecordButton", &voice::_stopRecordButton)
      .Field("_saveNote", &voice::_saveNote)
      .Field("_speechRecognitionState", &voice::_speechRecognitionState)
      .Field("_speechRecognitionResult", &voice::_speechRecognitionResult)
      .Field("handsFree", &voice::handsFree)
      .Action("MicrophoneDetect", &voice::MicrophoneDetect)
      .Action("ShowRecordWnd", &voice::ShowRecordWnd)
      .Action("StartRecordButtonOnClickHandler", &voice::StartRecordButtonOnClickHandler)
      .Action("StopRecordButtonOnClickHandler", &voice::StopRecordButtonOnClickHandler)
      .Action("CreateNote", &voice::CreateNote)
      .Action("CloseWnd", &voice::CloseWnd)
      .Action("CloseErrorWnd", &voice::CloseErrorWnd)
      .Action("LoadDropDown", &voice::LoadDropDown)
      .Action("SendAgainButtonOnClickHandler", &voice::SendAgainButtonOnClickHandler)
      .Action("HandsFreeButtonOnClickHandler", &voice::HandsFreeButtonOnClickHandler);
  registry.Add<gif>("gif").Field("frames", &gif::frames);
}

}  // namespace vn
