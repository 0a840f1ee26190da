/* A library without the daily-job export. */
int NfcSomethingElse(void)
{
    return 0;
}
