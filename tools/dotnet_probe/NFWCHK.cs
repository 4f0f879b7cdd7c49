// NFWCHK: tells the installer whether the .NET Framework 2.0 runtime works.
// The registry can claim a framework whose files are missing or broken; this
// program loads every framework assembly the product needs, one check each,
// prints a line per check and exits with 0 only when all of them loaded.
//
// Each check names a type of its assembly in a method of its own: the runtime
// loads the assembly when it compiles that method, so a missing or broken
// assembly fails that call alone (caught below) and the other checks still run.
// The line printed names the assembly the type really came from.
using System;
using System.Runtime.CompilerServices;

internal static class NfwChk {
  private delegate Type Check();

  private static int Main() {
    Check[] checks = { CheckDrawing,
                       CheckXml,
                       CheckWindowsForms,
                       CheckManagement,
                       CheckConfiguration,
                       CheckTransactions,
                       CheckData,
                       CheckAccessibility,
                       CheckServiceProcess,
                       CheckConfigurationInstall,
                       CheckSerializationFormattersSoap };
    int failed = 0;
    foreach (Check check in checks) {
      try {
        Console.WriteLine(".Net Framework 2.0 " + check().Assembly.GetName().Name + " is well.");
      } catch (Exception error) {
        Console.WriteLine("Check .Net Framework 2.0 Error: " + error.GetType().Name + ": " + error.Message);
        ++failed;
      }
    }
    return failed == 0 ? 0 : 1;
  }

  [MethodImpl(MethodImplOptions.NoInlining)]
  private static Type CheckDrawing() {
    return typeof(System.Drawing.Point);
  }

  [MethodImpl(MethodImplOptions.NoInlining)]
  private static Type CheckXml() {
    return typeof(System.Xml.XmlDocument);
  }

  [MethodImpl(MethodImplOptions.NoInlining)]
  private static Type CheckWindowsForms() {
    return typeof(System.Windows.Forms.Form);
  }

  [MethodImpl(MethodImplOptions.NoInlining)]
  private static Type CheckManagement() {
    return typeof(System.Management.ManagementObjectSearcher);
  }

  [MethodImpl(MethodImplOptions.NoInlining)]
  private static Type CheckConfiguration() {
    return typeof(System.Configuration.ConfigurationManager);
  }

  [MethodImpl(MethodImplOptions.NoInlining)]
  private static Type CheckTransactions() {
    return typeof(System.Transactions.TransactionScope);
  }

  [MethodImpl(MethodImplOptions.NoInlining)]
  private static Type CheckData() {
    return typeof(System.Data.DataTable);
  }

  [MethodImpl(MethodImplOptions.NoInlining)]
  private static Type CheckAccessibility() {
    return typeof(Accessibility.IAccessible);
  }

  [MethodImpl(MethodImplOptions.NoInlining)]
  private static Type CheckServiceProcess() {
    return typeof(System.ServiceProcess.ServiceController);
  }

  [MethodImpl(MethodImplOptions.NoInlining)]
  private static Type CheckConfigurationInstall() {
    return typeof(System.Configuration.Install.Installer);
  }

  [MethodImpl(MethodImplOptions.NoInlining)]
  private static Type CheckSerializationFormattersSoap() {
    return typeof(System.Runtime.Serialization.Formatters.Soap.SoapFormatter);
  }
}
