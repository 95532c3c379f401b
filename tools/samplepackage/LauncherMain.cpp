#include "samplepackage/RunRecord.h"

// The sample launcher: started as `TovikLauncher.exe -i "<game id>" -d`, it only records its
// run, then ends (after lingering when asked).
int main(int argc, char** argv)
{
    samplepackage::RecordRun(argc, argv);
    samplepackage::LingerIfAsked();
    return 0;
}
