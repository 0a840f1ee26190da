# Read by CTest after each test folder's discovered tests: the single tests that take seconds
# (timers run out, processes start and end), by rough seconds, so that `ctest -j` starts them
# first and no core is left with a long test at the end of the run. Only the order matters;
# CTest prefers the times it measured itself (Testing/Temporary/CTestCostData.txt) once it has
# them. A name that is not in the folder being read changes nothing.
set(kiosk_long_tests
  ReceiptEdgeTest.FailedWriteShowsTheErrorAndTheCompletionScreenStillOpens 30
  CheckoutPathsTest.OutputsCutOffByAKillRunAtTheStartKitchenFirst 15
  MasterLinkTest.SilentGarbageOversizeAndRefusingServersChangeNothing 12
  StartupTest.CorruptIniAndMissingDevicesDoNotStopStartUp 12
  StartupTest.CashLinkDownIsReportedAfterSixChecksAndStartUpGoesOn 12
  StartupTest.TermAndIntEndTheKioskThroughItsShutdown 10
  PaymentDialogFixture.SilentSmartroAgentLeavesTheDialogOpenWithTheTimeOutText 9
  CheckoutPathsTest.EveryPathRunsTheOutputsInTheirOrderAfterTheSale 9
  PrivateServerTest.ServerStoppedMidTransactionLosesNothingCommittedAndComesBack 8
  PrivateServerTest.AWriteThatMeetsAnotherKiosksChangeIsDoneAgain 7
  CashReceipt.UseCodesPurposesAndAnAbortAnswer 6
  CashReceipt.ApprovalStoresTheReceiptWithTheOpenOrdersKeyAndItsKindWord 5
  PaymentDialogFixture.FailuresKeepTheDialogOpenWithTheirTextAndStoreNothing 5
  Chooser.TilesFollowTheSettings 5
  CheckoutRealDialogs.EveryChangeAnswerEndsBalancedOnTheRows 5
  CheckoutRealDialogs.EachPathRunsItsOutputsInOrderOnTheDevices 5)
while(kiosk_long_tests)
  list(POP_FRONT kiosk_long_tests name seconds)
  set_tests_properties(${name} PROPERTIES COST ${seconds})
endwhile()
