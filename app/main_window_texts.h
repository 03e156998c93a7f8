// Every text of the main window that is not in its layout file (main_window.ui), in one
// place: captions that the start sequence may replace, the caption bar's hints, the pause
// button's two captions, the menus, the tray hint, the site, the log entry of a skin that
// cannot be loaded, and what the radio shows through the window (the alert of a file
// without tags, the vote's box, the notice of a stop after a failure).
#pragma once

#include <string>
#include <string_view>

#include "radio/radio_core.h"

namespace kalvira::main_texts {

inline constexpr std::string_view kApplicationTitle = "Kalvira";
inline constexpr std::string_view kCaption = "Kalvira 5";
inline constexpr std::string_view kSenderCaption = "Интеллектуальное радио";
inline constexpr std::string_view kTrayHint = "Дважды_мышкой_щелкни";
inline constexpr std::string_view kSkinFailed = "Не возможно открыть шаблон программы.";

// The caption bar's buttons.
inline constexpr std::string_view kRollUpHint = "Свернуть в заголовок";
inline constexpr std::string_view kMinimizeToTrayHint = "Свернуть в трей";

// btnPauseOrPlay: what a press does next (TRadioCore::PauseButtonResumes).
inline constexpr std::string_view kPauseCaption = "| |";  // a press pauses
inline constexpr std::string_view kResumeCaption = ">";   // a press resumes

// Label1: "Сайт программы " and the address it opens.
inline constexpr std::string_view kSiteLabel = "Сайт программы ";
inline constexpr std::string_view kSiteAddress = "https://kalvira.example.org";

// A station menu item: Радио "<word>".
inline constexpr std::string_view kStationItemBefore = "Радио \"";
inline constexpr std::string_view kStationItemAfter = "\"";

// The vote menu.
inline constexpr std::string_view kVoteForItem = "ЗА";
inline constexpr std::string_view kVoteAgainstItem = "ПРОТИВ";
inline constexpr int kVoteForPicture = 8;
inline constexpr int kVoteAgainstPicture = 10;

// Opacity under AlphaBlend "1": over the window, and after the mouse has left it.
inline constexpr int kOpaque = 255;
inline constexpr int kFaded = 122;

// "?" on a file without tags.
inline constexpr std::string_view kNoTags =
    "<font color=\"red\">Ошибка, к сожалению файл не поддерживает ID3 теги</font>";
// The box after a vote, with the vote's picture.
inline constexpr std::string_view kVoteCounted = "Ваш голос учтен";
inline constexpr std::string_view kVoteCaption = "Голосование";
// The notice of a stop after a failure: the device's (then the device and the reason) or
// the silent runs' (around the count), then how to try again.
inline constexpr std::string_view kDeviceFailedNotice =
    "К сожалению звуковое устройство недоступно, музыка остановлена.";
inline constexpr std::string_view kSilentRunsNoticeBefore = "К сожалению ";
inline constexpr std::string_view kSilentRunsNoticeAfter =
    " композиций подряд не удалось воспроизвести, музыка остановлена.";
inline constexpr std::string_view kTryAgainNotice =
    "Выберите станцию или нажмите \">\", чтобы попробовать снова.";

// The radio's part of the texts above, handed to the radio core.
inline TRadioTexts RadioTexts() {
  TRadioTexts texts;
  texts.no_tags = kNoTags;
  texts.vote_counted = kVoteCounted;
  texts.vote_caption = kVoteCaption;
  texts.vote_for_picture = kVoteForPicture;
  texts.vote_against_picture = kVoteAgainstPicture;
  texts.device_failed_notice = kDeviceFailedNotice;
  texts.silent_runs_notice_before = kSilentRunsNoticeBefore;
  texts.silent_runs_notice_after = kSilentRunsNoticeAfter;
  texts.try_again_notice = kTryAgainNotice;
  return texts;
}

}  // namespace kalvira::main_texts
